// Generates a library of 100,000 clips, 50 categories of 20 tags and 300,000
// clip-tag links, then times GetVideoList and GetFilteredVideos from the
// registry call to the JSON text, and the sqlite3 shell in JSON mode running
// the same query (values written in) on the same file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/service/app_service.h"
#include "bench/service_bench_support.h"
#include "app/service/json_text.h"
#include "media/clip_url.h"
#include "store/videos.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;

namespace {

// main fills the library, then takes each case through three timed paths in every run: the
// registry call, the list function with its direct JSON writer, and a new shell process. The shell
// gets SQL from the same query composer that is used with the filters, with the bound values put
// into the text. The medians of the first two paths are divided by the shell's median, and the
// worst quotient of each is kept. With --cases the program prints the cases and their SQL and ends
// before it opens a library.
constexpr int kClips = 100000;
constexpr int kCategories = 50;
constexpr int kTagsPerCategory = 20;
constexpr int kLinks = 300000;
constexpr int kRepeats = 7;

using bench::NoWindowFacilities;
using bench::check;

// The random seed is fixed, so ratings and links repeat from run to run. Clip ids are left to the
// database while the links assume 1 to kClips, so the tables must start out empty.
void generate(Library& library) {
    check(createTables(library), "create tables");
    check(library.transaction([](Library::Connection& c) -> Error {
        std::mt19937 random(7);
        for (int i = 1; i <= kClips; ++i) {
            const std::string name = "clip " + std::to_string(i);
            const bool nullTitle = i % 10 == 0;
            // Clip 140 shows how the remainders combine: its title is NULL (140 % 10), can_play is
            // 0 (140 % 20), vertical_screen is 1 (140 % 7), and created_at is 1700000046. Both
            // title branches are wrapped in SqlValue because the conditional operator needs one
            // common type.
            if (Error e = c.exec("INSERT INTO videos (title, file_path, quality_score, can_play, "
                                 "vertical_screen, "
                                 "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                                 {nullTitle ? SqlValue(nullptr) : SqlValue(name),
                                  "folder " + std::to_string(i % 100) + "/" + name + ".mp4",
                                  int64_t(random() % 6), int64_t(i % 20 == 0 ? 0 : 1),
                                  int64_t(i % 7 == 0), int64_t(1700000000 + i / 3)}))
                return e;
        }
        for (int k = 1; k <= kCategories; ++k) {
            if (Error e = c.exec("INSERT INTO categories (id, name, sort_order) VALUES (?, ?, ?)",
                                 {int64_t(k), "category " + std::to_string(k), int64_t(k)}))
                return e;
            for (int t = 1; t <= kTagsPerCategory; ++t) {
                // Ids continue from one category to the next: the last tag of category 1 is 20 and
                // the first of category 2 is 21. The same number serves as sort_order.
                const int64_t tagId = (k - 1) * kTagsPerCategory + t;
                if (Error e = c.exec("INSERT INTO tags (id, name, sort_order) VALUES (?, ?, ?)",
                                     {tagId, "tag " + std::to_string(tagId), tagId}))
                    return e;
                if (Error e =
                        c.exec("INSERT INTO tag_categories (tag_id, category_id) VALUES (?, ?)",
                               {tagId, int64_t(k)}))
                    return e;
            }
        }
        int links = 0;
        const int tagCount = kCategories * kTagsPerCategory;
        while (links < kLinks) {
            const int64_t clip = 1 + random() % kClips;
            const int64_t tag = 1 + random() % tagCount;
            if (Error e =
                    c.exec("INSERT OR IGNORE INTO video_tags (video_id, tag_id) VALUES (?, ?)",
                           {clip, tag}))
                return e;
            // The count grows by 1 for a stored pair and by 0 for an ignored duplicate, so the
            // loop ends with exactly kLinks links and not merely kLinks attempts.
            links += static_cast<int>(sqlite3_changes(c.raw()));
        }
        return std::nullopt;
    }),
          "generate");
}

// Sorting works on a copy. Seven samples give index 3, the middle one, so a single slow run does
// not move the result. An empty list is not allowed.
double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The query with its bound values written in, for the shell.
std::string inlineValues(const ComposedQuery& query) {
    std::string sql;
    size_t next = 0;
    for (char ch : query.sql) {
        // Every question mark counts as a placeholder, even one inside a string literal, so the
        // query must hold no others. Values are used in order: "a = ? AND b >= ?" with 3 and 2
        // becomes "a = 3 AND b >= 2". Only integers are handled, which need no quoting; another
        // type makes std::get throw, and too few values make at() throw.
        if (ch == '?') {
            sql += std::to_string(std::get<int64_t>(query.args.at(next++)));
        } else {
            sql += ch;
        }
    }
    return sql;
}

// Runs `sqlite3 -json FILE SQL`, output to a pipe that is read to its end.
double shellRunMs(const std::string& sqlite3, const std::string& dbPath, const std::string& sql,
                  size_t& bytes) {
    // The clock starts before the fork, so the figure includes starting the shell and opening the
    // database, as well as the query and its output.
    const auto start = Clock::now();
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    pid_t child = ::fork();
    // The child makes the pipe its standard output and closes both original ends. execl returns
    // only on failure; _exit then leaves without flushing the output buffers inherited from the
    // parent, which would print their text twice.
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(sqlite3.c_str(), sqlite3.c_str(), "-json", dbPath.c_str(), sql.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its write end by now, otherwise read would never report the end. The
    // pipe is emptied before waitpid because a child with more output than the pipe holds would
    // block, and both would wait for ever.
    char buffer[1 << 16];
    bytes = 0;
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) bytes += static_cast<size_t>(n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A shell that could not be started ends up here too, through status 127, so a failed run
    // never becomes a very fast sample.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sqlite3 failed on: %s\n", sql.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Null filters mean the whole list and select GetVideoList. An empty array is different: it is
// still a GetFilteredVideos call, limited by the rating alone.
struct Case {
    const char* name;
    nlohmann::json filters;
    int64_t minRating;
};

// The key names must be those that the conversion to CategoryTagFilter reads, since these objects
// are decoded again in caseSql and main.
nlohmann::json term(int64_t category, std::vector<int64_t> tags) {
    return {{"category_id", category}, {"tag_ids", tags}};
}

// Tags 1..20 belong to category 1, 21..40 to category 2, and so on.
std::vector<Case> benchCases() {
    // The names are also what the CASE argument is compared with, in full, and "GetVideoList"
    // additionally switches on the breakdown at the end of main.
    return {
        {"GetVideoList", nullptr, 0},
        {"1 term", nlohmann::json::array({term(1, {1, 2, 3})}), 0},
        {"1 term, rating 3", nlohmann::json::array({term(1, {1, 2, 3})}), 3},
        {"2 terms",
         nlohmann::json::array({term(1, {1, 2, 3, 4, 5, 6}), term(2, {21, 22, 23, 24, 25, 26})}),
         0},
        {"2 terms, rating 2",
         nlohmann::json::array({term(1, {1, 2, 3, 4, 5, 6}), term(2, {21, 22, 23, 24, 25, 26})}),
         2},
        {"3 terms",
         nlohmann::json::array({term(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                                term(2, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}),
                                term(3, {41, 42, 43, 44, 45, 46, 47, 48, 49, 50})}),
         0},
        {"3 terms, rating 1",
         nlohmann::json::array({term(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                                term(2, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}),
                                term(3, {41, 42, 43, 44, 45, 46, 47, 48, 49, 50})}),
         1},
        {"rating 4 only", nlohmann::json::array(), 4},
    };
}

// The query of a case as the shell runs it.
std::string caseSql(const Case& c) {
    // The whole-list query goes to the shell as it stands, with no values written in. For the
    // other cases this must give the same SQL as the loop in main, or the page benchmark would
    // compare against a different query.
    if (c.filters.is_null()) return kVideoListQuery;
    std::vector<CategoryTagFilter> filters;
    for (const auto& t : c.filters) filters.push_back(t.get<CategoryTagFilter>());
    return inlineValues(composeFilteredQuery(filters, c.minRating));
}

}  // namespace

int main(int argc, char** argv) {
    // The cases as JSON, for the page benchmark: name, filters, minRating, sql.
    if (argc == 2 && std::string(argv[1]) == "--cases") {
        // This is handled before the argument count is checked, since a single argument is
        // otherwise a usage error.
        nlohmann::json out = nlohmann::json::array();
        for (const Case& c : benchCases())
            out.push_back({{"name", c.name},
                           {"filters", c.filters},
                           {"minRating", c.minRating},
                           {"sql", caseSql(c)}});
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }
    // argc includes the program's own name: 3 means all cases, 4 means one named case.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: service_bench DB_PATH SQLITE3 [CASE] | service_bench --cases\n");
        return 2;
    }
    const std::string dbPath = argv[1];
    const std::string sqlite3 = argv[2];
    const std::string settingsPath = dbPath + ".config.yaml";

    Library library(dbPath);
    const auto generateStart = Clock::now();
    generate(library);
    // The figures printed are the constants, not counts read back, so they describe the file only
    // if DB_PATH held no rows before.
    std::printf("library: %d clips, %d categories x %d tags, %d links (generated in %.1f s)\n",
                kClips, kCategories, kTagsPerCategory, kLinks,
                std::chrono::duration<double>(Clock::now() - generateStart).count());

    Config config;
    config.load(settingsPath);
    NoWindowFacilities windows;
    AppService service(config, library, windows, ServiceTasks{});
    ServiceRegistry registry;
    registerAppService(registry, service);

    const std::vector<Case> cases = benchCases();
    // The direct path needs its own URL builder. It takes the port from the same config the
    // service was given, because the two texts are compared in size below.
    const ClipUrlBuilder urlFor = clipUrlBuilder(config.effectivePort());

    // "registry": the call as the bridge runs it today (arguments decoded,
    // result through a JSON document, then text). "direct": the same
    // operation with its list written straight to JSON text.
    std::printf("%-18s %6s %9s %9s %9s %10s %10s %9s %8s\n", "case", "rows", "registry", "direct",
                "sqlite3", "our bytes", "sqlite3 B", "reg/sql", "dir/sql");
    double worstRegistry = 0, worstDirect = 0;
    for (const Case& c : cases) {
        // A CASE that matches no name skips every row, and the worst ratios then stay at 0.
        if (argc == 4 && std::string(argv[3]) != c.name) continue;
        const bool list = c.filters.is_null();
        const std::string method = list ? "GetVideoList" : "GetFilteredVideos";
        // The registry takes its arguments as one JSON array in parameter order. "1 term, rating
        // 3" becomes [[{"category_id":1,"tag_ids":[1,2,3]}],3], and the whole list sends an empty
        // array.
        const nlohmann::json args =
            list ? nlohmann::json::array() : nlohmann::json::array({c.filters, c.minRating});
        std::string sql;
        if (list) {
            sql = kVideoListQuery;
        } else {
            std::vector<CategoryTagFilter> filters;
            for (const auto& t : c.filters) filters.push_back(t.get<CategoryTagFilter>());
            sql = inlineValues(composeFilteredQuery(filters, c.minRating));
        }
        // The filters are decoded once, outside the timing, so the direct path does not pay for
        // argument decoding while the registry path does.
        std::vector<CategoryTagFilter> decoded;
        if (!list)
            for (const auto& t : c.filters) decoded.push_back(t.get<CategoryTagFilter>());
        std::vector<double> ours, direct, theirs;
        size_t ourBytes = 0, theirBytes = 0, rows = 0;
        for (int r = 0; r < kRepeats; ++r) {
            // The path measured first after the shell's run pays for the caches
            // that run took; the two paths take turns at going first.
            CallOutcome outcome;
            // The outcome and the text live outside the lambdas, so checking, parsing and freeing
            // them falls outside the timed spans.
            std::string text;
            auto throughRegistry = [&] {
                const auto start = Clock::now();
                outcome = registry.call("AppService", method, args);
                ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            };
            auto straight = [&] {
                const auto directStart = Clock::now();
                // The whole list takes this path too, with no filters and a minimum rating of 0.
                // Its text must then match the size of what GetVideoList returns.
                auto videos = getFilteredVideos(library, urlFor, decoded, c.minRating);
                check(videos.error, method.c_str());
                text = videoListJson(videos.value);
                direct.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - directStart).count());
            };
            // With seven runs the registry goes first four times and the direct path three times.
            if (r % 2 == 0) {
                throughRegistry();
                straight();
            } else {
                straight();
                throughRegistry();
            }
            check(outcome.error, method.c_str());
            ourBytes = outcome.resultJson.size();
            // One parse is enough for the row count, and it is done after both timings of the run.
            if (r == 0) rows = nlohmann::json::parse(outcome.resultJson).size();
            // Only the lengths are compared, so equal size does not prove equal text. A difference
            // stops the benchmark, as the two paths would no longer be doing the same work. The
            // shell's byte count is printed but not compared.
            if (text.size() != ourBytes) {
                std::fprintf(stderr, "direct text differs in size from the registry's\n");
                return 1;
            }
            theirs.push_back(shellRunMs(sqlite3, dbPath, sql, theirBytes));
        }
        // Both ratios share the shell's median as divisor: 30 ms against 20 ms gives 1.50, exactly
        // the target.
        const double registryRatio = medianMs(ours) / medianMs(theirs);
        const double directRatio = medianMs(direct) / medianMs(theirs);
        worstRegistry = std::max(worstRegistry, registryRatio);
        worstDirect = std::max(worstDirect, directRatio);
        std::printf("%-18s %6zu %9.1f %9.1f %9.1f %10zu %10zu %8.2fx %7.2fx\n", c.name, rows,
                    medianMs(ours), medianMs(direct), medianMs(theirs), ourBytes, theirBytes,
                    registryRatio, directRatio);
    }
    // Where the time of the whole list goes: the query and records, the
    // JSON document, the text.
    if (argc == 3 || std::string(argv[3]) == "GetVideoList") {
        // The condition above tests argc first, so argv[3] is read only when a CASE was given.
        std::vector<double> query, document, text;
        for (int r = 0; r < kRepeats; ++r) {
            // Each time point closes one phase and opens the next, so the three parts of a run add
            // up to its whole time with no gap. The medians are taken per part and may come from
            // different runs, so their sum need not equal any single run.
            auto t0 = Clock::now();
            auto videos = getVideoList(library, urlFor);
            auto t1 = Clock::now();
            nlohmann::json doc(videos.value);
            auto t2 = Clock::now();
            std::string dumped = dumpJson(doc);
            auto t3 = Clock::now();
            query.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            document.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            text.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        }
        std::printf(
            "GetVideoList breakdown: query+records %.1f ms, JSON document %.1f ms, JSON text %.1f "
            "ms\n",
            medianMs(query), medianMs(document), medianMs(text));
    }
    std::printf(
        "worst ratio, median of %d runs each (target <= 1.50): registry %.2fx, direct %.2fx\n",
        kRepeats, worstRegistry, worstDirect);
    // Missing the target does not change the exit status; a non-zero status means wrong usage, a
    // failed step or texts of different size.
    return 0;
}
