#include "store/batch_writer.h"

#include <algorithm>

namespace tessel {

using Clock = std::chrono::steady_clock;

BatchWriter::BatchWriter(Library& library, sqlite3* connection, BatchLimits limits)
    : library_(library), db_(connection), limits_(limits) {}

BatchWriter::~BatchWriter() {
    for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
}

void BatchWriter::add(const char* sql, std::vector<SqlValue> values, OnFailure onFailure) {
    addUnless(nullptr, {}, sql, std::move(values), std::move(onFailure));
}

void BatchWriter::addUnless(const char* unlessSql, std::vector<SqlValue> unlessValues,
                            const char* sql, std::vector<SqlValue> values, OnFailure onFailure) {
    if (queue_.empty()) oldestQueued_ = Clock::now();
    queue_.push_back(
        {unlessSql, std::move(unlessValues), sql, std::move(values), std::move(onFailure)});
}

void BatchWriter::flushIfDue() {
    if (queue_.empty()) return;
    if (queue_.size() >= limits_.maxRows || Clock::now() - oldestQueued_ >= limits_.maxTime) {
        flush();
    }
}

void BatchWriter::flush() {
    size_t first = 0;
    while (first < queue_.size()) {
        size_t end = first;
        std::vector<Failure> failures;
        if (runBatch(first, end, failures) == BatchEnd::Committed) {
            for (const Failure& failure : failures) queue_[failure.index].onFailure(failure.error);
        } else {
            runSingly(first, end);
        }
        first = end;
    }
    queue_.clear();
}

// Runs queued statements from `first` in one transaction within one write
// turn, until a limit is reached; `end` becomes one past the last statement
// tried. Failures that left the transaction standing are collected for the
// caller to report once the batch is committed.
BatchWriter::BatchEnd BatchWriter::runBatch(size_t first, size_t& end,
                                            std::vector<Failure>& failures) {
    Library::WriteTurn turn(library_);
    if (execute("BEGIN IMMEDIATE")) {
        end = std::min(queue_.size(), first + limits_.maxRows);
        return BatchEnd::Undone;
    }
    const auto started = Clock::now();
    end = first;
    while (end < queue_.size() && end - first < limits_.maxRows &&
           (end == first || Clock::now() - started < limits_.maxTime)) {
        Error error = step(queue_[end]);
        ++end;
        if (!error) continue;
        // Some failures (a trigger's RAISE(ROLLBACK), a full disk) undo the
        // whole transaction, and the statements before them with it.
        if (sqlite3_get_autocommit(db_)) return BatchEnd::Undone;
        failures.push_back({end - 1, *error});
    }
    if (execute("COMMIT")) {
        if (!sqlite3_get_autocommit(db_)) execute("ROLLBACK");
        failures.clear();
        return BatchEnd::Undone;
    }
    return BatchEnd::Committed;
}

// Each statement commits on its own and reports its own failure.
void BatchWriter::runSingly(size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        Error error;
        {
            Library::WriteTurn turn(library_);
            error = step(queue_[i]);
        }
        if (error) queue_[i].onFailure(*error);
    }
}

sqlite3_stmt* BatchWriter::prepared(const char* sql, Error& error) {
    sqlite3_stmt*& stmt = prepared_[sql];
    if (!stmt && sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        prepared_.erase(sql);
        return nullptr;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return stmt;
}

Error BatchWriter::step(const Pending& pending) {
    Error error;
    if (pending.unlessSql) {
        sqlite3_stmt* guard = prepared(pending.unlessSql, error);
        if (!guard) return std::nullopt;  // a failed look-up is no write's failure
        int rc = bindValues(guard, pending.unlessValues);
        if (rc == SQLITE_OK) rc = sqlite3_step(guard);
        sqlite3_reset(guard);
        if (rc != SQLITE_DONE) return std::nullopt;
    }
    sqlite3_stmt* stmt = prepared(pending.sql, error);
    if (!stmt) return error;
    if (bindValues(stmt, pending.values) != SQLITE_OK || sqlite3_step(stmt) != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
    }
    sqlite3_reset(stmt);
    return error;
}

Error BatchWriter::execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
    return std::nullopt;
}

}  // namespace tessel
