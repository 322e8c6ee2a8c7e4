// The media side of the benchmarks, one job per invocation:
//   media_bench server FOLDER PORT     serve clips until killed
//   media_bench scan FOLDER DB         one scan; prints seconds
//   media_bench sql DB LIST            the scan's statements alone for the
//                                      relative paths in LIST; prints seconds
//   media_bench walk FOLDER            the walk alone; prints seconds
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "media/folder_walk.h"
#include "media/scanner.h"
#include "media/video_server.h"

using Clock = std::chrono::steady_clock;

namespace {

class NoEvents : public tessel::EventSink {
public:
    void emit(const std::string&, const nlohmann::json&) override {}
};

tessel::Config& configFor(const std::string& folder, int port) {
    static tessel::Config config;
    const std::string file = "/tmp/tessel-bench-" + std::to_string(getpid()) + ".yaml";
    config.load(file);
    config.saveVideoPath(folder);
    if (port > 0) config.saveServerPort(port);
    std::remove(file.c_str());
    return config;
}

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same statements as a scan, each committing on its own, without the walk.
void runStatementsAlone(const std::string& db, const std::string& list) {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_busy_timeout(handle, 5000);
    std::vector<std::string> paths;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) paths.push_back(line);
    std::unordered_set<std::string> seen(paths.begin(), paths.end());
    sqlite3_stmt *lookUp, *insert, *select, *update;
    sqlite3_prepare_v2(handle, "SELECT id FROM videos WHERE file_path = ?", -1, &lookUp, nullptr);
    sqlite3_prepare_v2(handle,
                       "INSERT INTO videos (title, file_path, created_at, updated_at) VALUES (?, "
                       "?, strftime('%s', 'now'), strftime('%s', 'now'))",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(handle, "SELECT id, file_path FROM videos", -1, &select, nullptr);
    sqlite3_prepare_v2(handle,
                       "UPDATE videos SET can_play = ?, updated_at = strftime('%s', 'now') WHERE "
                       "id = ?",
                       -1, &update, nullptr);
    const auto start = Clock::now();
    for (const auto& path : paths) {
        sqlite3_bind_text(lookUp, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(lookUp);
        sqlite3_reset(lookUp);
        if (rc == SQLITE_DONE) {
            sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    std::vector<std::pair<sqlite3_int64, int>> updates;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const std::string path(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
        updates.emplace_back(sqlite3_column_int64(select, 0), seen.count(path) ? 1 : 0);
    }
    sqlite3_reset(select);
    for (const auto& [id, canPlay] : updates) {
        sqlite3_bind_int(update, 1, canPlay);
        sqlite3_bind_int64(update, 2, id);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    std::printf("%.3f\n", since(start));
    for (auto* stmt : {lookUp, insert, select, update}) sqlite3_finalize(stmt);
    sqlite3_close(handle);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string job = argv[1];
    if (job == "server" && argc == 4) {
        NoEvents events;
        tessel::runVideoServer(configFor(argv[2], std::stoi(argv[3])), events, stdout);
        return 1;
    }
    if (job == "scan" && argc == 4) {
        tessel::Library library(argv[3]);
        if (tessel::createTables(library)) return 1;
        std::FILE* quiet = std::fopen("/dev/null", "w");
        const auto start = Clock::now();
        tessel::scanFolder(configFor(argv[2], 0), library, quiet);
        std::printf("%.3f\n", since(start));
        return 0;
    }
    if (job == "sql" && argc == 4) {
        tessel::Library library(argv[2]);
        if (tessel::createTables(library)) return 1;
        runStatementsAlone(argv[2], argv[3]);
        return 0;
    }
    if (job == "walk") {
        long long entries = 0;
        const auto start = Clock::now();
        tessel::walkFolder(argv[2], [&](const tessel::WalkEntry&) { ++entries; });
        std::printf("%.4f %lld\n", since(start), entries);
        return 0;
    }
    return 2;
}
