/*
 * Runs SQL against one SQLite file over a pool of connections. A call borrows a connection,
 * prepares and binds a Statement on it, steps it to its end and gives the connection back through
 * the deleter of its ConnectionPtr. Two mutexes guard separate state: poolLock_ the idle
 * connections, turnLock_ the ticket counters by which WriteTurn queues writers. Failures travel up
 * as SQLite's message text, copied before another call on that connection can replace it.
 */
#include "store/library.h"

#include <optional>
#include <thread>

namespace tessel {

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    // The moved-from object gives up the handle, so it is finalized once.
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

int bindValues(sqlite3_stmt* stmt, const std::vector<SqlValue>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so values[0] goes to index 1.
        int index = static_cast<int>(i) + 1;
        int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    return sqlite3_bind_null(stmt, index);
                else if constexpr (std::is_same_v<T, int64_t>)
                    return sqlite3_bind_int64(stmt, index, v);
                else
                    return sqlite3_bind_text(stmt, index, v.data(), static_cast<int>(v.size()),
                                             SQLITE_TRANSIENT);
            },
            values[i]);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

Error Statement::bind(const std::vector<SqlValue>& values) {
    if (bindValues(stmt_, values) != SQLITE_OK) return errorText();
    return std::nullopt;
}

Statement::Step Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    // Every other code ends up here, a lock wait that ran out included; errorText() tells them
    // apart.
    return Step::Failed;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the old bindings, so they are cleared separately.
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::errorText() const { return sqlite3_errmsg(db_); }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// SQLite converts as needed: NULL gives 0, the text '12abc' gives 12 and the real 3.7 gives 3.
int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::columnText(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    // The byte count is asked for after the text, since fetching the text may convert the value.
    // Taking the length from it keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view Statement::columnTextView(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

// Ask for the type before reading the column as text: after a conversion SQLite leaves the
// reported type undefined.
int Statement::columnType(int column) const { return sqlite3_column_type(stmt_, column); }

bool Statement::isReadOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

Library::Connection::Connection(sqlite3* db) : db_(db) {
    // SQLite keeps this pointer, so a Connection must stay at its address while it is open; the
    // pool moves only pointers to it.
    sqlite3_busy_handler(db_, &Connection::waitForLock, this);
}

// A busy timeout of kBusyTimeoutMs that looks again every millisecond: with
// SQLite's own timeout the sleeps grow to 100 ms, and under many writers a
// waiting one can lose every race until its time runs out.
int Library::Connection::waitForLock(void* self, int attempt) {
    auto* connection = static_cast<Connection*>(self);
    auto now = std::chrono::steady_clock::now();
    // SQLite counts the attempts from 0 for each lock it waits on, so 0 restarts the clock. At
    // 4999 ms the wait goes on; at 5000 ms the 0 returned below makes SQLite report the file as
    // busy.
    if (attempt == 0) connection->waitStarted_ = now;
    if (now - connection->waitStarted_ >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

Result<std::unique_ptr<Statement>> Library::Connection::prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        return Result<std::unique_ptr<Statement>>::fail(sqlite3_errmsg(db_));
    }
    return Result<std::unique_ptr<Statement>>::ok(std::make_unique<Statement>(db_, stmt));
}

namespace {

using RowHandler = std::function<Error(const Statement&)>;

// Prepares and binds one statement and steps it to its end, handing each row
// to onRow. With turnsOf set, a writing statement waits for its write turn.
Error runStatement(Library::Connection& connection, const std::string& sql,
                   const std::vector<SqlValue>& values, const RowHandler& onRow, Library* turnsOf) {
    auto stmt = connection.prepare(sql);
    if (!stmt) return stmt.error;
    if (Error err = stmt.value->bind(values)) return err;
    std::optional<Library::WriteTurn> turn;
    // The turn is taken after prepare and bind, so a faulty statement never queues, and before the
    // first step, which is where SQLite takes its file lock.
    if (turnsOf && !stmt.value->isReadOnly()) turn.emplace(*turnsOf);
    while (true) {
        switch (stmt.value->step()) {
            case Statement::Step::Row:
                if (onRow) {
                    if (Error err = onRow(*stmt.value)) return err;
                }
                continue;
            case Statement::Step::Done: return std::nullopt;
            case Statement::Step::Failed: return stmt.value->errorText();
        }
    }
}

}  // namespace

// Inside a transaction the turn is already held.
Error Library::Connection::exec(const std::string& sql, const std::vector<SqlValue>& values) {
    // Passing no library here matters: a second turn requested by the thread that holds one would
    // wait for itself forever.
    return runStatement(*this, sql, values, {}, nullptr);
}

Library::~Library() = default;

Library::WriteTurn::WriteTurn(Library& library) : library_(library) {
    std::unique_lock guard(library_.turnLock_);
    const uint64_t mine = library_.nextTurn_++;
    // With both counters at 0, the first writer draws ticket 0 and passes at once; the next two
    // draw 1 and 2 and sleep until servingTurn_ reaches their number.
    library_.turnChanged_.wait(guard, [&] { return library_.servingTurn_ == mine; });
}

Library::WriteTurn::~WriteTurn() {
    {
        std::lock_guard guard(library_.turnLock_);
        ++library_.servingTurn_;
    }
    // All waiters are woken because just one ticket fits: waking a single thread could pick the
    // wrong one, which would sleep again while the right one is never told.
    library_.turnChanged_.notify_all();
}

Result<Library::ConnectionPtr> Library::acquire() {
    // The deleter captures this library, so the library must outlive every connection it has lent.
    auto lend = [this](Connection* c) { return ConnectionPtr(c, [this](Connection* x) { release(x); }); };
    {
        std::lock_guard guard(poolLock_);
        if (!idle_.empty()) {
            // Ownership leaves the unique_ptr before pop_back, which would otherwise close the
            // connection.
            Connection* c = idle_.back().release();
            idle_.pop_back();
            return Result<ConnectionPtr>::ok(lend(c));
        }
    }
    // Opening happens outside poolLock_, so a slow open does not hold up threads that borrow or
    // return connections.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. It owns the message, so the text is copied
        // before the handle is closed.
        std::string error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return Result<ConnectionPtr>::fail(error);
    }
    return Result<ConnectionPtr>::ok(lend(new Connection(db)));
}

void Library::release(Connection* connection) {
    // A connection left inside a transaction (an abandoned body) is not reused.
    if (!sqlite3_get_autocommit(connection->raw())) {
        // The open transaction is undone before the connection joins the idle ones, so the next
        // borrower starts in autocommit mode.
        sqlite3_exec(connection->raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    std::lock_guard guard(poolLock_);
    idle_.emplace_back(connection);
}

Error Library::exec(const std::string& sql, const std::vector<SqlValue>& values) {
    auto connection = acquire();
    if (!connection) return connection.error;
    return runStatement(*connection.value, sql, values, {}, this);
}

Error Library::query(const std::string& sql, const std::vector<SqlValue>& values,
                     const std::function<Error(const Statement&)>& onRow) {
    auto connection = acquire();
    if (!connection) return connection.error;
    // The connection stays lent while onRow runs, so a handler that calls the library again works
    // on a different one.
    return runStatement(*connection.value, sql, values, onRow, this);
}

Error Library::transaction(const std::function<Error(Connection&)>& body) {
    auto connection = acquire();
    if (!connection) return connection.error;
    WriteTurn turn(*this);
    Connection& c = *connection.value;
    if (Error err = c.exec("BEGIN")) return err;
    // The body must write through c: a write through Library::exec would queue behind the turn
    // this thread holds and never get it.
    if (Error err = body(c)) {
        c.exec("ROLLBACK");
        return err;
    }
    if (Error err = c.exec("COMMIT")) {
        // A failed COMMIT can leave the transaction open, hence the rollback. Its own result is
        // ignored so that the caller gets the first error.
        c.exec("ROLLBACK");
        return err;
    }
    return std::nullopt;
}

}  // namespace tessel
