/*
 * Reads and edits categories, the tags they offer and the tags clips carry, as SQL run against the
 * library passed in. Both tag lists, a category's and a clip's, are built by queryTags from a
 * query that takes one id. Edits of several statements run in Library::transaction on the
 * connection it hands them, so they take effect together or not at all; single statements go
 * straight to Library::exec. The link tables tag_categories and video_tags tie tags to categories
 * and clips, and a tag's own row is deleted here only when neither refers to it.
 */
#include "store/categories.h"

#include "store/integer_column.h"
#include "store/names.h"

namespace tessel {

namespace {

// A NULL description becomes empty text here, while sort_order is left raw because
// readIntegerColumn turns NULL into 0.
constexpr const char* kSelectCategories =
    "SELECT id, name, IFNULL(description, ''), sort_order FROM categories ORDER BY sort_order ASC";
// queryTags reads the columns by position, so id, name and sort_order must keep this order, here
// and in kSelectVideoTags. Sorting uses the stored value: a NULL sort_order is shown as 0 but
// comes before every number.
constexpr const char* kSelectCategoryTags =
    "\n\t\t\tSELECT t.id, t.name, IFNULL(t.sort_order, 0)"
    "\n\t\t\tFROM tags t"
    "\n\t\t\tINNER JOIN tag_categories tc ON tc.tag_id = t.id"
    "\n\t\t\tWHERE tc.category_id = ?"
    "\n\t\t\tORDER BY t.sort_order ASC, t.name ASC";
// The new category goes last: with a highest sort_order of 7 it gets 8, and in an empty table 0 +
// 1 = 1.
constexpr const char* kInsertCategory =
    "INSERT INTO categories (name, sort_order) VALUES (?, (SELECT IFNULL(MAX(sort_order), 0) + 1 "
    "FROM "
    "categories))";
constexpr const char* kCountOtherCategoriesNamed =
    "SELECT COUNT(*) FROM categories WHERE name = ? AND id != ?";
constexpr const char* kRenameCategory = "UPDATE categories SET name = ? WHERE id = ?";
constexpr const char* kDeleteCategoryLinks = "DELETE FROM tag_categories WHERE category_id = ?";
constexpr const char* kDeleteCategory = "DELETE FROM categories WHERE id = ?";
// OR IGNORE passes over a row that would break a uniqueness constraint without reporting an error,
// so success does not mean that a row was added. The id is therefore looked up by name with
// kSelectTagId afterwards.
constexpr const char* kInsertTag =
    "INSERT OR IGNORE INTO tags (name, sort_order) VALUES (?, (SELECT IFNULL(MAX(sort_order), 0) + "
    "1 FROM "
    "tags))";
constexpr const char* kSelectTagId = "SELECT id FROM tags WHERE name = ?";
constexpr const char* kLinkTagToCategory =
    "INSERT OR IGNORE INTO tag_categories (tag_id, category_id, added_at) VALUES (?, ?, "
    "strftime('%s', "
    "'now'))";
constexpr const char* kUnlinkTagFromCategory =
    "DELETE FROM tag_categories WHERE tag_id = ? AND category_id = ?";
constexpr const char* kCountTagCategories = "SELECT COUNT(*) FROM tag_categories WHERE tag_id = ?";
constexpr const char* kCountTagVideos = "SELECT COUNT(*) FROM video_tags WHERE tag_id = ?";
constexpr const char* kDeleteTag = "DELETE FROM tags WHERE id = ?";
constexpr const char* kSelectVideoTags =
    "\n\t\tSELECT t.id, t.name, IFNULL(t.sort_order, 0)"
    "\n\t\tFROM tags t"
    "\n\t\tINNER JOIN video_tags vt ON vt.tag_id = t.id"
    "\n\t\tWHERE vt.video_id = ?"
    "\n\t\tORDER BY t.sort_order ASC, t.name ASC";
constexpr const char* kLinkTagToVideo =
    "INSERT OR IGNORE INTO video_tags (video_id, tag_id, added_at) VALUES (?, ?, strftime('%s', "
    "'now'))";
constexpr const char* kUnlinkTagFromVideo =
    "DELETE FROM video_tags WHERE video_id = ? AND tag_id = ?";

// The first column of the first row of a query on one connection, as an
// integer; a query without rows is an error.
Result<int64_t> queryInt(Library::Connection& connection, const char* sql,
                         const std::vector<SqlValue>& args) {
    auto statement = connection.prepare(sql);
    if (!statement) return Result<int64_t>::fail(*statement.error);
    if (Error error = statement.value->bind(args)) return Result<int64_t>::fail(*error);
    switch (statement.value->step()) {
        case Statement::Step::Row:
            return Result<int64_t>::ok(statement.value->columnInt(0));
        case Statement::Step::Done:
            return Result<int64_t>::fail("no rows in result set");
        case Statement::Step::Failed:
            break;
    }
    return Result<int64_t>::fail(statement.value->errorText());
}

// Takes a connection of its own, for reads outside a transaction. Inside one, use the overload
// above with the transaction's connection, or the count would miss changes not yet committed.
Result<int64_t> queryInt(Library& library, const char* sql, const std::vector<SqlValue>& args) {
    auto connection = library.acquire();
    if (!connection) return Result<int64_t>::fail(*connection.error);
    return queryInt(*connection.value, sql, args);
}

Result<std::vector<Tag>> queryTags(Library& library, const char* sql, int64_t id) {
    std::vector<Tag> tags;
    Error error = library.query(sql, {id}, [&](const Statement& row) -> Error {
        auto sortOrder = readIntegerColumn(row, 2, "sort_order");
        if (!sortOrder) return sortOrder.error;
        tags.push_back(Tag{row.columnInt(0), row.columnText(1), sortOrder.value});
        return std::nullopt;
    });
    if (error) return Result<std::vector<Tag>>::fail(*error);
    return Result<std::vector<Tag>>::ok(std::move(tags));
}

}  // namespace

// The categories are read to the end before any tags are asked for, then each takes one more
// query: 12 categories make 13 queries. An error in any of them fails the whole answer, so no
// partly filled list is returned.
Result<OptionalList<Category>> getCategories(Library& library) {
    using Answer = Result<OptionalList<Category>>;
    std::vector<Category> categories;
    Error error = library.query(kSelectCategories, {}, [&](const Statement& row) -> Error {
        auto sortOrder = readIntegerColumn(row, 3, "sort_order");
        if (!sortOrder) return sortOrder.error;
        categories.push_back(
            Category{row.columnInt(0), row.columnText(1), row.columnText(2), sortOrder.value, {}});
        return std::nullopt;
    });
    if (error) return Answer::fail(*error);
    for (Category& category : categories) {
        auto tags = queryTags(library, kSelectCategoryTags, category.id);
        if (!tags) return Answer::fail(*tags.error);
        category.tags = std::move(tags.value);
    }
    // Only the outer list can be absent; a category without tags stays in the answer with an empty
    // tag list.
    if (categories.empty()) return Answer::ok(std::nullopt);
    return Answer::ok(std::move(categories));
}

Error addCategory(Library& library, std::string_view name) {
    const std::string trimmed = trimUnicodeSpace(name);
    if (trimmed.empty()) return "category name cannot be empty";
    return library.exec(kInsertCategory, {trimmed});
}

Error renameCategory(Library& library, int64_t categoryId, std::string_view newName) {
    const std::string trimmed = trimUnicodeSpace(newName);
    if (trimmed.empty()) return "category name cannot be empty";
    // The category's own row is left out of the count, so saving a name unchanged, or changed only
    // by surrounding space, is not taken for a clash.
    auto holders = queryInt(library, kCountOtherCategoriesNamed, {trimmed, categoryId});
    if (!holders) return holders.error;
    if (holders.value > 0) return "分类名称已存在";
    return library.exec(kRenameCategory, {trimmed, categoryId});
}

Error deleteCategory(Library& library, int64_t categoryId) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        // The links go first, so that no row in tag_categories is left naming a category that is
        // gone. An id that matches nothing deletes no rows and is not an error.
        if (Error error = connection.exec(kDeleteCategoryLinks, {categoryId})) return error;
        return connection.exec(kDeleteCategory, {categoryId});
    });
}

Error addTagToCategory(Library& library, int64_t categoryId, std::string_view tagName) {
    const std::string trimmed = trimUnicodeSpace(tagName);
    if (trimmed.empty()) return "tag name cannot be empty";
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = connection.exec(kInsertTag, {trimmed})) return error;
        // Must run on the transaction's connection: a tag inserted just above is not committed yet
        // and other connections cannot see it. It finds the id whether the tag is new or was there
        // before.
        auto tagId = queryInt(connection, kSelectTagId, {trimmed});
        if (!tagId) return tagId.error;
        return connection.exec(kLinkTagToCategory, {tagId.value, categoryId});
    });
}

Error deleteTagFromCategory(Library& library, int64_t categoryId, int64_t tagId) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        // The link has to go before the counting, or this category would still count as offering
        // the tag. For a tag offered only here, the counts are then 0 categories and, say, 1 clip,
        // and the tag stays; with 0 and 0 its row is deleted.
        if (Error error = connection.exec(kUnlinkTagFromCategory, {tagId, categoryId}))
            return error;
        auto offeringCategories = queryInt(connection, kCountTagCategories, {tagId});
        if (!offeringCategories) return offeringCategories.error;
        auto carryingVideos = queryInt(connection, kCountTagVideos, {tagId});
        if (!carryingVideos) return carryingVideos.error;
        if (offeringCategories.value == 0 && carryingVideos.value == 0) {
            return connection.exec(kDeleteTag, {tagId});
        }
        return std::nullopt;
    });
}

Result<OptionalList<Tag>> getVideoTags(Library& library, int64_t videoId) {
    auto tags = queryTags(library, kSelectVideoTags, videoId);
    if (!tags) return Result<OptionalList<Tag>>::fail(*tags.error);
    if (tags.value.empty()) return Result<OptionalList<Tag>>::ok(std::nullopt);
    return Result<OptionalList<Tag>>::ok(std::move(tags.value));
}

Error addTagToVideo(Library& library, int64_t videoId, int64_t tagId) {
    return library.exec(kLinkTagToVideo, {videoId, tagId});
}

// Removes the link alone. Unlike deleteTagFromCategory, it keeps the tag's row even when this was
// the last clip to carry it.
Error deleteTagFromVideo(Library& library, int64_t videoId, int64_t tagId) {
    return library.exec(kUnlinkTagFromVideo, {videoId, tagId});
}

}  // namespace tessel
