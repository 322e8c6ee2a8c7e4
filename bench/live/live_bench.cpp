// The watched folder's side of the benchmarks, one job per invocation:
//   live_bench watch FOLDER          sets the watch up; prints its seconds
//                                    and the memory it took (KiB of RSS)
//   live_bench copy-in FOLDER DB     with the folder watched, copies a clip
//                                    in (written and closed) five times;
//                                    prints the median milliseconds from the
//                                    close to its row in the library
//   live_bench scan FOLDER DB        one scan; prints seconds
//   live_bench facts FOLDER DB       the pass that reads sizes, lengths and
//                                    fingerprints after a scan; prints seconds
//   live_bench playable DB           prints how many rows play and how many
//                                    rows there are

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/scanning/clip_facts.h"
#include "media/scanning/folder_watch.h"
#include "media/scanning/scanner.h"

using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long rssKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

int64_t countOf(tessel::Library& library, const std::string& sql) {
    int64_t value = -1;
    library.query(sql, {}, [&](const tessel::Statement& row) -> tessel::Error {
        value = row.columnInt(0);
        return std::nullopt;
    });
    return value;
}

int watchSetUp(const std::string& folder) {
    tessel::Library library("/tmp/tessel-live-bench-" + std::to_string(getpid()) + ".db");
    const long before = rssKib();
    const auto start = Clock::now();
    tessel::FolderWatch watch(folder, library, {});
    const bool complete = watch.waitUntilWatching();
    const double seconds = since(start);
    std::printf("%.3f %ld %s\n", seconds, rssKib() - before, complete ? "all" : "not-all");
    return 0;
}

int copyIn(const std::string& folder, const std::string& db) {
    tessel::Library library(db);
    tessel::FolderWatch watch(folder, library, {});
    watch.waitUntilWatching();
    const std::string bytes(256 * 1024, 'c');
    std::vector<double> waits;
    for (int round = 0; round < 5; ++round) {
        const std::string name =
            "arrival-" + std::to_string(getpid()) + "-" + std::to_string(round) + ".mp4";
        { std::ofstream(folder + "/d000/e0/" + name, std::ios::binary) << bytes; }
        const auto closed = Clock::now();
        const std::string sql =
            "SELECT COUNT(*) FROM videos WHERE can_play = 1 AND file_path = 'd000/e0/" + name + "'";
        while (countOf(library, sql) != 1 && since(closed) < 30) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        waits.push_back(since(closed) * 1000);
        std::remove((folder + "/d000/e0/" + name).c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::sort(waits.begin(), waits.end());
    std::printf("%.0f\n", waits[waits.size() / 2]);
    return 0;
}

int scan(const std::string& folder, const std::string& db, bool facts) {
    tessel::Library library(db);
    if (tessel::createTables(library)) return 1;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    const auto start = Clock::now();
    if (facts) {
        tessel::recordClipFacts(folder, library);
    } else {
        tessel::scanFolder(folder, library, quiet);
    }
    std::printf("%.3f\n", since(start));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "watch") return watchSetUp(args[1]);
    if (args.size() == 3 && args[0] == "copy-in") return copyIn(args[1], args[2]);
    if (args.size() == 3 && args[0] == "scan") return scan(args[1], args[2], false);
    if (args.size() == 3 && args[0] == "facts") return scan(args[1], args[2], true);
    if (args.size() == 2 && args[0] == "playable") {
        tessel::Library library(args[1]);
        std::printf("%lld %lld\n",
                    static_cast<long long>(
                        countOf(library, "SELECT COUNT(*) FROM videos WHERE can_play = 1")),
                    static_cast<long long>(countOf(library, "SELECT COUNT(*) FROM videos")));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: live_bench watch FOLDER | copy-in FOLDER DB | scan FOLDER DB | facts "
                 "FOLDER DB | playable DB\n");
    return 64;
}
