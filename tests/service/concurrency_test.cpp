/*
 * Runs a folder scan in one thread while three workers edit the same library through the service,
 * then compares the database with what the workers counted. The scan thread clears an atomic flag
 * when it ends, and the workers loop until then and for at least 20 rounds. Each worker keeps to
 * its own ten clips, its own category and its own tags, so the final state follows from its number
 * of rounds. The category "shared" and the tag "common" are what they all write to at once.
 */
#include <cstdio>
#include <mutex>
#include <thread>

#include "media/scanning/scanner.h"
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

// Ratings, tag links and category edits from several threads while a scan
// of thousands of files inserts and updates rows: every call succeeds and
// every change is there afterwards.
class Concurrency : public ServiceTest {};

TEST_F(Concurrency, EditsDuringAScanAllLand) {
    // Enough files that the scan, which writes in batches, outlasts the
    // workers' first rounds.
    constexpr int kFiles = 10000;
    constexpr int kWorkers = 3;
    // Worker w owns the file numbers from w * 10 to w * 10 + 9. Overlapping ranges would make the
    // last rating of a clip depend on thread timing.
    constexpr int kClipsPerWorker = 10;
    const std::string folder = dir / "clips";
    // Relative to the scanned folder, as file_path is stored. Number 30 gives d5/f30.mp4.
    auto clipPath = [](int n) {
        return "d" + std::to_string(n % 25) + "/f" + std::to_string(n) + ".mp4";
    };
    for (int i = 0; i < kFiles; ++i) writeFile(folder + "/" + clipPath(i), "");
    ok("SaveAppVideoPath", {folder});
    // The workers' clips exist before the scan, so their lookups succeed from the first round. The
    // scan then meets paths already in the table and must not add them twice, which the total of
    // kFiles checks later.
    for (int w = 0; w < kWorkers; ++w)
        for (int i = 0; i < kClipsPerWorker; ++i) addClip(clipPath(w * kClipsPerWorker + i), 1);
    ok("AddCategory", {"shared"});
    const int64_t shared = count("SELECT id FROM categories WHERE name = 'shared'");

    std::FILE* scanLog = std::tmpfile();
    std::atomic<bool> scanning{true};
    std::thread scan([&] {
        scanFolder(*config, *library, scanLog);
        scanning = false;
    });

    std::mutex failuresLock;
    std::vector<std::string> failures;
    // One slot per worker, written by that thread alone and read after the joins, so no lock is
    // needed.
    std::vector<int> rounds(kWorkers, 0);
    std::vector<int> roundsDuringScan(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // w is captured by value because the loop changes it while the thread runs. The rest is
        // captured by reference and must outlive the joins below.
        workers.emplace_back([&, w] {
            // Gathers errors under the lock instead of stopping, so one failed call does not hide
            // later ones.
            auto expectOk = [&](const std::string& method, json args) {
                Reply reply = call(method, args);
                if (reply.error) {
                    std::lock_guard guard(failuresLock);
                    failures.push_back(method + " " + args.dump() + ": " + *reply.error);
                }
                return reply.result;
            };
            const std::string own = "worker" + std::to_string(w);
            expectOk("AddCategory", {own});
            int round = 0;
            // The minimum of 20 rounds visits each of the ten clips at least twice, even when the
            // scan ends early.
            while (scanning || round < 20) {
                if (scanning) ++roundsDuringScan[w];
                const int64_t clip =
                    count("SELECT id FROM videos WHERE file_path = ?",
                          {clipPath(w * kClipsPerWorker + round % kClipsPerWorker)});
                // The category is renamed every round, so it is looked up by prefix. The prefix is
                // unique only up to ten workers: "worker1%" would also match worker10.
                const int64_t category =
                    count("SELECT id FROM categories WHERE name LIKE ?", {own + "%"});
                const std::string tagName = own + "-tag" + std::to_string(round);
                expectOk("UpdateVideoQuality", {clip, round % 6});
                expectOk("UpdateVideoOrientation", {clip, round % 2});
                expectOk("AddTagToCategory", {category, tagName});
                // All workers add this same tag in every round, and exactly one row for it may
                // remain.
                expectOk("AddTagToCategory", {shared, "common"});
                const int64_t tag = count("SELECT id FROM tags WHERE name = ?", {tagName});
                expectOk("AddTagToVideo", {clip, tag});
                expectOk("RenameCategory", {category, own + "-" + std::to_string(round)});
                expectOk("GetFilteredVideos",
                         {json::array({{{"category_id", category}, {"tag_ids", {tag}}}}), 0});
                expectOk("GetCategories", json::array());
                ++round;
            }
            rounds[w] = round;
        });
    }
    for (auto& worker : workers) worker.join();
    scan.join();
    // The scan writes to this file, so it is closed only after the scan thread has ended.
    std::fclose(scanLog);

    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), kFiles);
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos WHERE can_play = 1"), kFiles);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE name = 'common'"), 1);
    for (int w = 0; w < kWorkers; ++w) {
        SCOPED_TRACE(w);
        const std::string own = "worker" + std::to_string(w);
        // Round numbers start at 0, so after 20 rounds the name ends in -19.
        EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = ?",
                        {own + "-" + std::to_string(rounds[w] - 1)}),
                  1);
        // Each round makes one new tag, links it to one clip and to one category, so all three
        // counts equal the rounds.
        EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE name LIKE ?", {own + "-tag%"}), rounds[w]);
        EXPECT_EQ(count("SELECT COUNT(*) FROM video_tags vt JOIN tags t ON t.id = vt.tag_id WHERE "
                        "t.name LIKE ?",
                        {own + "-tag%"}),
                  rounds[w]);
        EXPECT_EQ(count("SELECT COUNT(*) FROM tag_categories tc JOIN tags t ON t.id = tc.tag_id "
                        "WHERE t.name LIKE ?",
                        {own + "-tag%"}),
                  rounds[w]);
        // The last rating written to each clip is the one stored.
        for (int i = 0; i < kClipsPerWorker && i < rounds[w]; ++i) {
            // Finds the last round that used clip i. With 23 rounds and i = 5: 22 - (17 % 10) =
            // 15, and round 15 stored the rating 15 % 6 = 3.
            int last = rounds[w] - 1 - ((rounds[w] - 1 - i) % kClipsPerWorker);
            EXPECT_EQ(count("SELECT quality_score FROM videos WHERE file_path = ?",
                            {clipPath(w * kClipsPerWorker + i)}),
                      last % 6);
        }
    }
    // Every worker's edits overlapped the scan.
    EXPECT_GT(*std::min_element(roundsDuringScan.begin(), roundsDuringScan.end()), 0);
}

}  // namespace
}  // namespace tessel::testing
