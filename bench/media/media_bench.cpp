// The media side of the benchmarks, one job per invocation:
//   media_bench server FOLDER PORT     serve clips until killed
//   media_bench scan FOLDER DB         one scan; prints seconds
//   media_bench scan-rating FOLDER DB  one scan while ratings are saved;
//                                      prints seconds, saves, median and
//                                      longest wait of a save (ms)
//   media_bench tables DB              creates the library's tables
//   media_bench walk FOLDER            the walk alone; prints seconds

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "media/scanning/folder_walk.h"
#include "media/scanning/scanner.h"
#include "media/serving/video_server.h"
#include "store/videos.h"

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

// One scan while another thread saves a rating every 20 ms, as a user
// rating clips during a long first scan would. Prints the scan's seconds,
// the number of saves, their median and longest wait, and the median of the
// same save once the scan is over (milliseconds).
int scanWhileRating(const std::string& folder, const std::string& db) {
    tessel::Library library(db);
    if (tessel::createTables(library)) return 1;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    std::atomic<bool> scanning = true;
    std::vector<double> waits;
    std::thread rater([&] {
        int64_t id = 1;
        while (scanning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto start = Clock::now();
            const tessel::Error error = tessel::updateVideoQuality(library, id, id % 6);
            const double waited = since(start) * 1000;
            if (error) {
                std::fprintf(stderr, "rating failed: %s\n", error->c_str());
                continue;
            }
            waits.push_back(waited);
            ++id;
        }
    });
    const auto start = Clock::now();
    tessel::scanFolder(configFor(folder, 0), library, quiet);
    const double seconds = since(start);
    scanning = false;
    rater.join();
    // The same save on the library at rest, for comparison.
    std::vector<double> idle;
    for (int64_t id = 1; id <= 21; ++id) {
        const auto saveStart = Clock::now();
        tessel::updateVideoQuality(library, id, id % 6);
        idle.push_back(since(saveStart) * 1000);
    }
    std::sort(waits.begin(), waits.end());
    std::sort(idle.begin(), idle.end());
    const double median = waits.empty() ? 0 : waits[waits.size() / 2];
    const double longest = waits.empty() ? 0 : waits.back();
    std::printf("%.3f %zu %.1f %.1f %.1f\n", seconds, waits.size(), median, longest,
                idle[idle.size() / 2]);
    return 0;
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
    if (job == "scan-rating" && argc == 4) return scanWhileRating(argv[2], argv[3]);
    if (job == "tables" && argc == 3) {
        tessel::Library library(argv[2]);
        return tessel::createTables(library) ? 1 : 0;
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
