#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/library.h"

namespace tessel {

// Writes the many single-row statements of a long task (a folder scan) in
// short transactions instead of one commit per row: a commit waits for the
// disk, and a hundred thousand of them take minutes. The look-ups that
// decide a write run in the same transaction, which spares each its own
// taking and dropping of the file lock.
//
// Statements are queued and run at the next flush. A flush runs them in
// order, in transactions of at most `maxRows` statements or `maxTime`,
// whichever comes first, each within one write turn, so that another writer
// of the program waits for one batch at most. A statement that fails is
// reported through its own callback, once, and costs no other statement of
// its batch: when its failure undid the whole transaction, or the commit
// fails, that batch runs again one statement at a time.
// How much one transaction of a BatchWriter may hold.
struct BatchLimits {
    size_t maxRows = 1000;
    std::chrono::milliseconds maxTime{50};
};

class BatchWriter {
  public:
    using OnFailure = std::function<void(const std::string& error)>;

    // The connection stays the caller's; it must not be inside a
    // transaction or stepping a statement when a flush runs.
    BatchWriter(Library& library, sqlite3* connection, BatchLimits limits = BatchLimits());
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;
    ~BatchWriter();

    // Queues one statement with its values; `sql` must outlive the writer.
    void add(const char* sql, std::vector<SqlValue> values, OnFailure onFailure);

    // Queues a statement that runs only when the query `unlessSql` finds no
    // row, both in the same transaction. When the query finds a row or
    // fails, nothing more is done and nothing is reported.
    void addUnless(const char* unlessSql, std::vector<SqlValue> unlessValues, const char* sql,
                   std::vector<SqlValue> values, OnFailure onFailure);

    // Flushes when the queue holds maxRows statements or its oldest one has
    // waited maxTime, so that new rows show up soon during a slow walk.
    void flushIfDue();

    // Runs every queued statement.
    void flush();

  private:
    struct Pending {
        const char* unlessSql;  // may be null
        std::vector<SqlValue> unlessValues;
        const char* sql;
        std::vector<SqlValue> values;
        OnFailure onFailure;
    };
    struct Failure {
        size_t index;
        std::string error;
    };
    enum class BatchEnd { Committed, Undone };

    BatchEnd runBatch(size_t first, size_t& next, std::vector<Failure>& failures);
    void runSingly(size_t first, size_t end);
    // Runs one queued statement (after its guard query, if any); the error
    // text, or nothing.
    Error step(const Pending& pending);
    sqlite3_stmt* prepared(const char* sql, Error& error);
    Error execute(const char* sql);

    Library& library_;
    sqlite3* db_;
    BatchLimits limits_;
    std::vector<Pending> queue_;
    std::chrono::steady_clock::time_point oldestQueued_;
    std::map<const char*, sqlite3_stmt*> prepared_;
};

}  // namespace tessel
