#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"

namespace tessel {

// A value bound to a question mark, in the order of the question marks.
using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;

// Binds the values to the question marks in order; SQLite's result code.
int bindValues(sqlite3_stmt* stmt, const std::vector<SqlValue>& values);

// One prepared statement over a borrowed connection; finalized on destruction.
class Statement {
public:
    enum class Step { Row, Done, Failed };

    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Error bind(const std::vector<SqlValue>& values);
    Step step();
    // Back to the start, bindings cleared, for running again.
    void reset();
    std::string errorText() const;  // SQLite's own words for the last failure

    bool isNull(int column) const;
    int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    // The same text without a copy; valid until the next step.
    std::string_view columnTextView(int column) const;
    int columnType(int column) const;
    bool isReadOnly() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// The library handle: a pool of connections to one database file, safe for
// concurrent use. Each statement, result set or transaction holds a
// connection of its own for as long as it lasts; further connections are
// opened on demand with no upper limit. Every connection waits up to five
// seconds for another writer instead of failing at once with "database is
// locked".
class Library {
public:
    class Connection;
    using ConnectionPtr = std::unique_ptr<Connection, std::function<void(Connection*)>>;

    // A connection lent by the pool; goes back to the pool when released.
    class Connection {
    public:
        explicit Connection(sqlite3* db);
        ~Connection() { sqlite3_close_v2(db_); }
        sqlite3* raw() const { return db_; }
        Result<std::unique_ptr<Statement>> prepare(const std::string& sql);
        // Runs one statement to its end, discarding rows.
        Error exec(const std::string& sql, const std::vector<SqlValue>& values = {});

    private:
        static int waitForLock(void* self, int attempt);

        sqlite3* db_;
        std::chrono::steady_clock::time_point waitStarted_;
    };

    static constexpr int kBusyTimeoutMs = 5000;

    // Writers of this process take turns in the order they arrive, and only
    // the writer whose turn it is competes for SQLite's file lock. Without
    // turns a writer that commits and writes again at once (a scan) wins
    // every race against one that polls, and a rating saved during a long
    // scan would run out of time. Reads take no turn.
    class WriteTurn {
    public:
        explicit WriteTurn(Library& library);
        ~WriteTurn();
        WriteTurn(const WriteTurn&) = delete;
        WriteTurn& operator=(const WriteTurn&) = delete;

    private:
        Library& library_;
    };

    explicit Library(std::string path) : path_(std::move(path)) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();


    Result<ConnectionPtr> acquire();

    // Runs one statement to its end on a connection of its own (it commits on
    // its own); a writing statement waits for its turn.
    Error exec(const std::string& sql, const std::vector<SqlValue>& values = {});

    // Runs a query and hands every row to onRow. A row that cannot be read
    // (onRow returns an error) ends the query with that error.
    Error query(const std::string& sql, const std::vector<SqlValue>& values,
                const std::function<Error(const Statement&)>& onRow);

    // BEGIN, body, COMMIT on one connection, within one write turn; the first
    // failure rolls back.
    Error transaction(const std::function<Error(Connection&)>& body);

private:
    void release(Connection* connection);

    std::string path_;
    std::mutex turnLock_;
    std::condition_variable turnChanged_;
    uint64_t nextTurn_ = 0;
    uint64_t servingTurn_ = 0;
    std::mutex poolLock_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// The five CREATE TABLE statements, in the order they run.
struct TableStatement {
    const char* table;
    const char* sql;
};
const std::vector<TableStatement>& tableStatements();

// Runs the five statements in order; returns the failing table's name and
// the error, or nothing.
Error createTables(Library& library, std::string* failedTable = nullptr);

}  // namespace tessel
