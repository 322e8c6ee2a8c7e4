/*
 * Stores named views, each a filter, a search text and a sort order, in a table it creates on
 * demand. Every operation runs ensureTable first on the connection it then uses, so no setup call
 * is needed. Changes run inside a transaction, and names pass through checkedName before they are
 * stored or compared. The JSON texts are kept as given, without being parsed here.
 */
#include "store/saved_views.h"

#include "store/names.h"

namespace tessel {
namespace {

constexpr const char* kCreateSavedViews = R"(
	CREATE TABLE IF NOT EXISTS saved_views (
		id INTEGER PRIMARY KEY AUTOINCREMENT,
		name TEXT NOT NULL UNIQUE,
		filter_json TEXT NOT NULL,
		search TEXT NOT NULL DEFAULT '',
		sort_json TEXT NOT NULL,
		position INTEGER NOT NULL DEFAULT 0,
		created_at INTEGER DEFAULT (strftime('%s', 'now'))
	);
	)";
constexpr const char* kSelectViews =
    "SELECT id, name, filter_json, search, sort_json, position FROM saved_views "
    "ORDER BY position ASC, id ASC";
constexpr const char* kSelectViewNamed =
    "SELECT id, name, filter_json, search, sort_json, position FROM saved_views WHERE name = ?";
// A new view goes last: position 1 in an empty table, otherwise one past the highest. Saving under
// an existing name replaces only the filter, search and sort, so id, position and creation time
// stay.
constexpr const char* kUpsertView =
    "INSERT INTO saved_views (name, filter_json, search, sort_json, position) "
    "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(position), 0) + 1 FROM saved_views)) "
    "ON CONFLICT (name) DO UPDATE SET filter_json = excluded.filter_json, "
    "search = excluded.search, sort_json = excluded.sort_json";
// Leaving out the view's own id lets it be renamed to the name it already has.
constexpr const char* kCountOthersNamed =
    "SELECT COUNT(*) FROM saved_views WHERE name = ? AND id != ?";
constexpr const char* kRenameView = "UPDATE saved_views SET name = ? WHERE id = ?";
constexpr const char* kDeleteView = "DELETE FROM saved_views WHERE id = ?";
constexpr const char* kPlaceView = "UPDATE saved_views SET position = ? WHERE id = ?";
// The ids arrive as one JSON array, so a single parameter carries a list of varying length.
constexpr const char* kPlaceOthersAfter =
    "UPDATE saved_views SET position = position + ? WHERE id NOT IN "
    "(SELECT value FROM json_each(?))";

// Characters, not bytes: a name in Chinese is as long as one in English.
size_t characterCount(std::string_view text) {
    size_t count = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so two Chinese characters in six
    // bytes count as 2.
    for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
    return count;
}

Result<std::string> checkedName(std::string_view name) {
    // Trimming comes first, so outer spaces neither use up length nor make a second name: " Trips
    // " and "Trips" are the same view. A name of exactly kMaxViewNameLength characters passes.
    std::string trimmed = trimUnicodeSpace(name);
    if (trimmed.empty()) return Result<std::string>::fail("view name cannot be empty");
    if (characterCount(trimmed) > kMaxViewNameLength)
        return Result<std::string>::fail("view name is too long");
    return Result<std::string>::ok(std::move(trimmed));
}

SavedView readView(const Statement& row) {
    // Both SELECTs that feed this list their columns in this order; a change to one must be made
    // in the other and here.
    return SavedView{row.columnInt(0),  row.columnText(1), row.columnText(2),
                     row.columnText(3), row.columnText(4), row.columnInt(5)};
}

Error ensureTable(Library::Connection& connection) { return connection.exec(kCreateSavedViews); }

Error readViews(Library::Connection& connection, const char* sql,
                const std::vector<SqlValue>& values, std::vector<SavedView>& views) {
    auto statement = connection.prepare(sql);
    if (!statement) return statement.error;
    if (Error error = statement.value->bind(values)) return error;
    while (true) {
        switch (statement.value->step()) {
            case Statement::Step::Row:
                views.push_back(readView(*statement.value));
                // This leaves only the switch; the loop goes on to the next row.
                break;
            case Statement::Step::Done:
                return std::nullopt;
            case Statement::Step::Failed:
                return statement.value->errorText();
        }
    }
}

Result<int64_t> countOthersNamed(Library::Connection& connection, const std::string& name,
                                 int64_t viewId) {
    auto statement = connection.prepare(kCountOthersNamed);
    if (!statement) return Result<int64_t>::fail(*statement.error);
    if (Error error = statement.value->bind({name, viewId})) return Result<int64_t>::fail(*error);
    // COUNT(*) yields a row even when nothing matches, so anything but a row is a failure.
    if (statement.value->step() != Statement::Step::Row)
        return Result<int64_t>::fail(statement.value->errorText());
    return Result<int64_t>::ok(statement.value->columnInt(0));
}

}  // namespace

Result<std::vector<SavedView>> savedViews(Library& library) {
    auto connection = library.acquire();
    if (!connection) return Result<std::vector<SavedView>>::fail(*connection.error);
    std::vector<SavedView> views;
    Error error = ensureTable(*connection.value);
    // Runs only when the table is there. Without any views the result is an empty list, not an
    // error.
    if (!error) error = readViews(*connection.value, kSelectViews, {}, views);
    if (error) return Result<std::vector<SavedView>>::fail(*error);
    return Result<std::vector<SavedView>>::ok(std::move(views));
}

Result<SavedView> saveView(Library& library, std::string_view name, const std::string& filterJson,
                           const std::string& search, const std::string& sortJson) {
    auto checked = checkedName(name);
    if (!checked) return Result<SavedView>::fail(*checked.error);
    std::vector<SavedView> saved;
    Error error = library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        if (Error error =
                connection.exec(kUpsertView, {checked.value, filterJson, search, sortJson}))
            return error;
        // The view is read back inside the transaction, so no other writer can change it in
        // between, and the caller gets the id and position it really has.
        return readViews(connection, kSelectViewNamed, {checked.value}, saved);
    });
    if (error) return Result<SavedView>::fail(*error);
    if (saved.empty()) return Result<SavedView>::fail("view was not saved");
    return Result<SavedView>::ok(std::move(saved.front()));
}

Error renameView(Library& library, int64_t viewId, std::string_view newName) {
    auto checked = checkedName(newName);
    if (!checked) return checked.error;
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        // Checking and renaming share one transaction, so the name cannot be taken in between. The
        // check also gives a plain message in place of SQLite's complaint about the UNIQUE column.
        auto holders = countOthersNamed(connection, checked.value, viewId);
        if (!holders) return holders.error;
        if (holders.value > 0) return "view name already exists";
        // An unknown id changes no row and still returns success.
        return connection.exec(kRenameView, {checked.value, viewId});
    });
}

Error deleteView(Library& library, int64_t viewId) {
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        // The other views keep their positions. The gap does no harm, since only their order
        // counts.
        return connection.exec(kDeleteView, {viewId});
    });
}

Error reorderViews(Library& library, const std::vector<int64_t>& viewIds) {
    // An empty list gives "[]"; then every view is shifted by 0 and the order stays.
    std::string idList = "[";
    for (size_t i = 0; i < viewIds.size(); ++i)
        idList += (i ? "," : "") + std::to_string(viewIds[i]);
    idList += "]";
    return library.transaction([&](Library::Connection& connection) -> Error {
        if (Error error = ensureTable(connection)) return error;
        const auto count = static_cast<int64_t>(viewIds.size());
        // Unlisted views move behind the listed ones and keep their own order. With ids 1, 2, 3 at
        // positions 1, 2, 3 and the list 3, 1, view 2 moves to 4, then view 3 gets 1 and view 1
        // gets 2.
        if (Error error = connection.exec(kPlaceOthersAfter, {count, idList})) return error;
        // Ids that match no view are passed over but use up a position; an id listed twice ends at
        // its later place.
        for (int64_t i = 0; i < count; ++i)
            if (Error error = connection.exec(kPlaceView, {i + 1, viewIds[i]})) return error;
        return std::nullopt;
    });
}

}  // namespace tessel
