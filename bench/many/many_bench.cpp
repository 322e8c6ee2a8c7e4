// "Add tag" on every clip of a library of 100,000, as the page asks it after
// Ctrl+A (one AddTagToVideos call with every id, from the JSON arguments to
// the answer), against the sqlite3 shell inserting the same 100,000 links in
// one transaction on the same file. Rounds alternate; the links are taken
// off again between rounds, untimed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/service/app_service.h"
#include "bench/service_bench_support.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;

namespace {

// The ids run from 1 to kClips without gaps; generate, the shell script and the JSON id list each
// loop over that range, so a change to the numbering must reach all three.
constexpr int kClips = 100000;
constexpr int kRounds = 5;
// Must stay the id that generate gives its one tag, written there as a literal 1.
constexpr int64_t kTagId = 1;

using bench::NoWindowFacilities;
using bench::check;

void generate(Library& library) {
    check(createTables(library), "create tables");
    check(library.transaction([](Library::Connection& c) -> Error {
        for (int i = 1; i <= kClips; ++i) {
            if (Error e = c.exec("INSERT INTO videos (id, title, file_path) VALUES (?, ?, ?)",
                                 {int64_t(i), "clip " + std::to_string(i),
                                  "folder/clip " + std::to_string(i) + ".mp4"}))
                return e;
        }
        if (Error e = c.exec("INSERT INTO categories (id, name, sort_order) VALUES (1, 'Mood', 1)"))
            return e;
        if (Error e = c.exec("INSERT INTO tags (id, name, sort_order) VALUES (1, 'calm', 1)")) return e;
        return c.exec("INSERT INTO tag_categories (tag_id, category_id) VALUES (1, 1)");
    }),
          "generate");
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its samples by value, so sorting leaves the caller's list in round order. Needs at least
// one sample; five give index 2, the third smallest, and an even count gives the upper of the two
// middle ones.
double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The shell reads the same inserts from a script: one transaction.
std::string writeShellScript(const std::string& path) {
    std::ofstream script(path);
    script << "BEGIN;\n";
    // OR IGNORE makes an existing link a silent skip rather than a failure, so a clean exit alone
    // doesn't show that rows were written; main counts them afterwards.
    for (int i = 1; i <= kClips; ++i)
        script << "INSERT OR IGNORE INTO video_tags (video_id, tag_id, added_at) VALUES (" << i
               << ", " << kTagId << ", strftime('%s', 'now'));\n";
    script << "COMMIT;\n";
    return path;
}

// The time covers the whole child process: fork, program start, opening the database, reading the
// script and the inserts, up to its exit.
double shellRunMs(const std::string& sqlite3, const std::string& dbPath, const std::string& script) {
    const auto start = Clock::now();
    pid_t child = ::fork();
    // execl returns only if it fails. The child then leaves through _exit, which skips the exit
    // handlers and stdio buffers copied from the parent, and 127 reaches the parent as a failed
    // run.
    if (child == 0) {
        ::execl(sqlite3.c_str(), sqlite3.c_str(), dbPath.c_str(), (".read " + script).c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        std::exit(1);
    }
    return msSince(start);
}

int64_t links(Library& library) {
    int64_t n = 0;
    check(library.query("SELECT COUNT(*) FROM video_tags", {},
                        [&](const Statement& row) -> Error {
                            n = row.columnInt(0);
                            return std::nullopt;
                        }),
          "count");
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: many_bench WORK_DIR SQLITE3\n");
        return 64;
    }
    const std::string work = argv[1];
    const std::string dbPath = work + "/tessel.db";
    std::remove(dbPath.c_str());
    Library library(dbPath);
    generate(library);
    const std::string script = writeShellScript(work + "/add_tag.sql");

    Config config;
    check(config.load(work + "/config.yaml").failure == Config::LoadFailure::None
              ? std::nullopt
              : Error("config"),
          "config");
    NoWindowFacilities windows;
    AppService service(config, library, windows, ServiceTasks{});
    ServiceRegistry registry;
    registerAppService(registry, service);

    // The call as the page sends it: every id of the list, then the tag.
    nlohmann::json ids = nlohmann::json::array();
    for (int i = 1; i <= kClips; ++i) ids.push_back(i);
    // Built outside the timed part: a two-element array holding the id list and then the tag id.
    const nlohmann::json args = {ids, kTagId};

    std::vector<double> ours, shell;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        CallOutcome outcome = registry.call("AppService", "AddTagToVideos", args);
        ours.push_back(msSince(start));
        // Counting happens after the clock has stopped. A call that reports no error but leaves
        // another number of links also ends the run, as "wrong count".
        if (outcome.error || links(library) != kClips) {
            std::fprintf(stderr, "AddTagToVideos: %s\n", outcome.error.value_or("wrong count").c_str());
            return 1;
        }
        // Both sides must start from an empty table: with the links left in place, the shell's OR
        // IGNORE would insert nothing and still pass the count.
        check(library.exec("DELETE FROM video_tags"), "clear");

        shell.push_back(shellRunMs(argv[2], dbPath, script));
        if (links(library) != kClips) {
            std::fprintf(stderr, "sqlite3 inserted %lld links\n", static_cast<long long>(links(library)));
            return 1;
        }
        check(library.exec("DELETE FROM video_tags"), "clear");
    }
    const double oursMs = median(ours), shellMs = median(shell);
    std::printf("Add tag to %d clips, median of %d alternating rounds:\n", kClips, kRounds);
    std::printf("  AddTagToVideos (registry call, JSON arguments to answer): %.1f ms\n", oursMs);
    std::printf("  sqlite3 shell, same inserts in one transaction:           %.1f ms\n", shellMs);
    std::printf("  ratio: %.2f (goal: at most 1.5)\n", oursMs / shellMs);
    // The exit status carries the goal: 300 ms against 200 ms is exactly 1.5 and passes, while 310
    // ms against 200 ms is 1.55 and returns 1.
    return oursMs / shellMs <= 1.5 ? 0 : 1;
}
