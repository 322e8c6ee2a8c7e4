#include "store/library_check.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "store/library_backup.h"

namespace tessel {
namespace {

using Kind = LibraryCondition::Kind;

LibraryCondition found(Kind kind, std::string detail) { return {kind, std::move(detail)}; }

// The first 16 bytes of the file: the header every SQLite database begins with.
LibraryCondition checkHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return found(Kind::Unusable, std::strerror(errno));
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    const int readError = errno;
    ::close(fd);
    if (got < 0) return found(Kind::Unusable, std::strerror(readError));
    if (got < static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", sizeof header) != 0)
        return found(Kind::Unusable, "file is not a database");
    return {};
}

// The tables of the file, or SQLite's error reading its schema.
bool readTables(sqlite3* db, std::vector<std::string>& tables, bool& hasClipPaths,
                std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "SELECT name, name = 'videos' AND EXISTS (SELECT 1 FROM pragma_table_info('videos') "
        "WHERE name = 'file_path') FROM sqlite_master WHERE type = 'table' "
        "AND name NOT LIKE 'sqlite_%' ORDER BY name";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (sqlite3_column_int(stmt, 1)) hasClipPaths = true;
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The tables this program keeps beside the five. A file that holds one of
// them is a library of ours still waiting for its five tables (a side table
// written first, by a test or by hand), not another program's file.
bool isTableOfOurs(const std::string& name) {
    static const char* const kTablesBesideTheFive[] = {
        "clip_fingerprints", "plays",       "play_memory",         "trashed_clips",
        "trash_moves",       "saved_views", "clip_content_hashes", "bulk_edit_values"};
    for (const char* table : kTablesBesideTheFive)
        if (name == table) return true;
    return false;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

LibraryCondition checkLibraryFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};  // a first start: it is made
        return found(Kind::Unusable, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return found(Kind::Unusable, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return found(Kind::Unusable, "not a regular file");
    if (info.st_size == 0) return {};  // SQLite takes it for a new database
    if (LibraryCondition header = checkHeader(path); header.kind != Kind::Usable) return header;

    // Opened as the program opens it, so that a journal left by a crash is
    // rolled back as it would be; nothing else is written.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string error;
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return found(Kind::Unusable, error);
    }
    // A library that another program holds locked is not what this looks
    // for: start-up meets the lock as it always has.
    sqlite3_busy_timeout(db, 1000);
    auto locked = [db] { return sqlite3_errcode(db) == SQLITE_BUSY; };
    std::vector<std::string> tables;
    bool hasClipPaths = false;
    LibraryCondition condition;
    if (!readTables(db, tables, hasClipPaths, error)) {
        if (!locked()) condition = found(Kind::Unusable, error);
    } else if (!tables.empty() && !hasClipPaths &&
               std::none_of(tables.begin(), tables.end(), isTableOfOurs)) {
        condition = found(Kind::Foreign, joined(tables));
    } else if (const std::string check = quickCheck(db); check != "ok" && !locked()) {
        condition = found(Kind::Damaged, check);
    }
    sqlite3_close_v2(db);
    return condition;
}

}  // namespace tessel
