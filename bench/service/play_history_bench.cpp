// The clip lists with and without a play history: two copies of one library
// of 100,000 clips (50 categories of 20 tags, 300,000 clip-tag links), the
// second with 1,000,000 recorded plays, 70 % of the clips played and 20 %
// with a saved position. Each list call runs through the registry to its
// JSON text on both files, taking turns at going first; the figure is the
// median with history over the median without.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/service/app_service.h"
#include "bench/service_bench_support.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;

namespace {

// Two database files with the same clips, tags and links are built first, and play rows are then
// added to one of them. Each file gets a Side, which holds its own library, config, service and
// registry, so a call on one never passes through the objects of the other. main sends every case
// to both sides and compares medians, so the ratio shows what the extra rows cost. A Side must be
// served before it can be timed, and a failed call ends the run instead of counting as a sample.
constexpr int kClips = 100000;
constexpr int kCategories = 50;
constexpr int kTagsPerCategory = 20;
constexpr int kLinks = 300000;
constexpr int kPlays = 1000000;
constexpr int kRepeats = 9;

using bench::NoWindowFacilities;
using bench::check;

// Both sets of tables are created here, before the file is copied, so the two libraries differ in
// rows and not in schema. The fixed seed gives the same ratings and links on every run.
void generateLibrary(Library& library) {
    check(createTables(library), "create tables");
    check(createPlayHistoryTables(library), "create play history tables");
    check(library.transaction([](Library::Connection& c) -> Error {
        std::mt19937 random(7);
        for (int i = 1; i <= kClips; ++i) {
            const std::string name = "clip " + std::to_string(i);
            // No id is given for a clip. The links below draw ids from 1 to kClips, so they count
            // on the table having been empty. Integer division gives neighbours the same
            // created_at: clips 3, 4 and 5 all get 1700000001.
            if (Error e = c.exec("INSERT INTO videos (title, file_path, quality_score, can_play, "
                                 "created_at) VALUES (?, ?, ?, ?, ?)",
                                 {name, "folder " + std::to_string(i % 100) + "/" + name + ".mp4",
                                  int64_t(random() % 6), int64_t(i % 20 == 0 ? 0 : 1),
                                  int64_t(1700000000 + i / 3)}))
                return e;
        }
        for (int k = 1; k <= kCategories; ++k) {
            if (Error e = c.exec("INSERT INTO categories (id, name) VALUES (?, ?)",
                                 {int64_t(k), "category " + std::to_string(k)}))
                return e;
            for (int t = 1; t <= kTagsPerCategory; ++t) {
                // Tag ids run on across categories: k = 2, t = 1 gives 21, and k = 50, t = 20
                // gives 1000. The terms in cases() rely on this when they pair category 2 with
                // tags 21 to 26.
                const int64_t tagId = (k - 1) * kTagsPerCategory + t;
                if (Error e = c.exec("INSERT INTO tags (id, name) VALUES (?, ?)",
                                     {tagId, "tag " + std::to_string(tagId)}))
                    return e;
                if (Error e =
                        c.exec("INSERT INTO tag_categories (tag_id, category_id) VALUES (?, ?)",
                               {tagId, int64_t(k)}))
                    return e;
            }
        }
        int links = 0;
        while (links < kLinks) {
            const int64_t clip = 1 + random() % kClips;
            const int64_t tag = 1 + random() % (kCategories * kTagsPerCategory);
            if (Error e =
                    c.exec("INSERT OR IGNORE INTO video_tags (video_id, tag_id) VALUES (?, ?)",
                           {clip, tag}))
                return e;
            // An ignored duplicate changes no row and adds 0, so the loop draws again until
            // exactly kLinks distinct pairs are stored.
            links += static_cast<int>(sqlite3_changes(c.raw()));
        }
        return std::nullopt;
    }),
          "generate library");
}

// The plays as the program records them: the log, the per-clip counts and
// last_played_time, and some saved positions.
void generateHistory(Library& library) {
    check(library.transaction([](Library::Connection& c) -> Error {
        std::mt19937 random(11);
        auto plays = c.prepare(
            "INSERT INTO plays (video_id, played_at, seconds_watched) "
            "VALUES (?, ?, ?)");
        if (plays.error) return plays.error;
        for (int i = 0; i < kPlays; ++i) {
            // 70 % of the clips get every play.
            int64_t clip = 1 + random() % kClips;
            // Clips whose id ends in 7, 8 or 9 pass their play to the ten below: 28 becomes 20.
            // Seven endings out of ten remain, and ids ending in 0 collect about four times the
            // plays of the others. Ids 7 to 9 would become 0, which is no clip, so the next line
            // makes them 1.
            if (clip % 10 >= 7) clip -= clip % 10;
            if (clip < 1) clip = 1;
            // SQLite does not accept new values on a statement that has been stepped until it is
            // reset, so the reset comes before each bind.
            plays.value->reset();
            if (Error e = plays.value->bind({clip, int64_t(1700000000 + i), int64_t(10 + i % 300)}))
                return e;
            if (plays.value->step() != Statement::Step::Done) return plays.value->errorText();
        }
        // The counts are taken from the finished log, so this must follow the loop. A clip without
        // plays gets no row here, and the two updates below depend on that.
        if (Error e = c.exec("INSERT INTO play_memory (video_id, play_count) SELECT video_id, "
                             "COUNT(*) FROM plays GROUP BY video_id"))
            return e;
        // Ids divisible by 5 end in 0 or 5, and both endings are among the played ones. That makes
        // two of ten endings, or 20 % of all clips.
        if (Error e = c.exec("UPDATE play_memory SET position = 50, length = 120 WHERE "
                             "video_id % 5 = 0"))
            return e;
        return c.exec("UPDATE videos SET last_played_time = 1700000000 + id WHERE id IN "
                      "(SELECT video_id FROM play_memory)");
    }),
          "generate history");
}

// A braced list of pairs that each begin with a string becomes a JSON object, here one with a
// category id and its tag array.
nlohmann::json term(int64_t category, std::vector<int64_t> tags) {
    return {{"category_id", category}, {"tag_ids", tags}};
}

// The name labels the table row and any error message, while method and args are what the registry
// receives. The args are a JSON array in the order of the method's parameters.
struct Case {
    const char* name;
    const char* method;
    nlohmann::json args;
};

std::vector<Case> cases() {
    const nlohmann::json oneTerm = nlohmann::json::array({term(1, {1, 2, 3})});
    const nlohmann::json twoTerms =
        nlohmann::json::array({term(1, {1, 2, 3, 4, 5, 6}), term(2, {21, 22, 23, 24, 25, 26})});
    const nlohmann::json none = nlohmann::json::array();
    return {
        {"GetVideoList", "GetVideoList", none},
        {"1 term", "GetFilteredVideos", {oneTerm, 0}},
        {"2 terms, rating 2", "GetFilteredVideos", {twoTerms, 2}},
        {"not played yet", "GetFilteredVideosByPlays", {none, 0, "not_played"}},
        {"played", "GetFilteredVideosByPlays", {none, 0, "played"}},
        {"not played, 1 term", "GetFilteredVideosByPlays", {oneTerm, 0, "not_played"}},
        {"played, 2 terms, rating 2", "GetFilteredVideosByPlays", {twoTerms, 2, "played"}},
    };
}

// The samples are taken by value, so sorting leaves the caller's list in run order. Nine samples
// give index 4, the true middle; an even count would give the upper of the two middle values. The
// list must not be empty.
double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Members are destroyed in reverse order, so the registry goes before the service registered in
// it, and the service before the library, config and windows it was made from. Keep that order
// when adding members.
struct Side {
    explicit Side(const std::string& path) : library(path) { config.load(path + ".config.yaml"); }
    Library library;
    Config config;
    NoWindowFacilities windows;
    std::unique_ptr<AppService> service;
    ServiceRegistry registry;

    // Call this once before time(): until then the registry has no AppService to call.
    void serve() {
        service = std::make_unique<AppService>(config, library, windows, ServiceTasks{});
        registerAppService(registry, *service);
    }

    // Milliseconds from the call to the JSON text; the text's size in rows.
    double time(const Case& c, size_t& bytes) {
        const auto start = Clock::now();
        CallOutcome outcome = registry.call("AppService", c.method, c.args);
        // The clock is read before the error check and the size, so neither counts towards the
        // result.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        check(outcome.error, c.name);
        // This is the length of the JSON text in bytes. The row counts in the table come from
        // parsing a separate result in main.
        bytes = outcome.resultJson.size();
        return ms;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Line buffering shows each row as soon as its case is done, even when the output goes to a
    // file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: play_history_bench WORK_DIR\n");
        return 2;
    }
    const std::filesystem::path work = argv[1];
    std::filesystem::create_directories(work);
    const std::string without = work / "without-history.db";
    const std::string with = work / "with-history.db";
    // Files of an earlier run must go first: old rows would mix with the new ones, and copy_file
    // throws when its target exists. Removing a file that is not there is no error.
    for (const auto& path : {without, with}) std::filesystem::remove(path);

    const auto started = Clock::now();
    {
        // The block ends this Library before copy_file reads its file.
        Library library(without);
        generateLibrary(library);
    }
    std::filesystem::copy_file(without, with);
    {
        Library library(with);
        generateHistory(library);
    }
    std::printf("library: %d clips, %d x %d tags, %d links; history: %d plays (made in %.1f s)\n",
                kClips, kCategories, kTagsPerCategory, kLinks, kPlays,
                std::chrono::duration<double>(Clock::now() - started).count());

    Side plain(without), remembered(with);
    plain.serve();
    remembered.serve();

    std::printf("%-27s %9s %9s %9s %9s  %s\n", "case", "rows w/o", "rows w/", "w/o ms", "w/ ms",
                "with / without");
    double worst = 0;
    for (const Case& c : cases()) {
        std::vector<double> a, b;
        size_t bytesA = 0, bytesB = 0;
        for (int r = 0; r < kRepeats; ++r) {
            // Over nine runs the plain side goes first five times and the other four, so neither
            // always has the benefit of the caches the other has warmed.
            if (r % 2 == 0) {
                a.push_back(plain.time(c, bytesA));
                b.push_back(remembered.time(c, bytesB));
            } else {
                b.push_back(remembered.time(c, bytesB));
                a.push_back(plain.time(c, bytesA));
            }
        }
        // The rows are counted with one more call per side after the timed runs, so parsing does
        // not disturb the samples.
        auto rows = [&](Side& side) {
            return nlohmann::json::parse(
                       side.registry.call("AppService", c.method, c.args).resultJson)
                .size();
        };
        // A value above 1 means the history makes the call slower: 55 ms against 50 ms gives 1.10,
        // just within the goal.
        const double ratio = medianMs(b) / medianMs(a);
        worst = std::max(worst, ratio);
        std::printf("%-27s %9zu %9zu %9.1f %9.1f  %.2fx\n", c.name, rows(plain), rows(remembered),
                    medianMs(a), medianMs(b), ratio);
    }
    std::vector<double> memory;
    size_t memoryBytes = 0;
    // This call is timed on the side with history alone, so it has no ratio and does not enter the
    // worst figure.
    const Case readMemory{"GetPlayMemory", "GetPlayMemory", nlohmann::json::array()};
    for (int r = 0; r < kRepeats; ++r) memory.push_back(remembered.time(readMemory, memoryBytes));
    std::printf(
        "GetPlayMemory with history: %.1f ms, %zu bytes (once per start and after a clearing)\n",
        medianMs(memory), memoryBytes);
    std::printf("worst ratio, median of %d interleaved runs each (goal <= 1.10): %.2fx\n", kRepeats,
                worst);
    // The exit status is 0 even when the worst ratio misses the goal; the printed line is the only
    // verdict.
    return 0;
}
