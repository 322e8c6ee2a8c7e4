// The search for identical clip files runs in the background: the call
// answers at once, the end comes as an event, and the groups name each clip
// with what tells which copy to keep. Merging the others' tags into the kept
// clip is one change, and taken back as one.
#include <condition_variable>
#include <mutex>

#include "media/scanning/scanner.h"
#include "store/clip_fingerprints.h"
#include "store/play_history.h"
#include "tests/service/service_fixture.h"

namespace tessel::testing {
namespace {

using nlohmann::json;

// Counts the events and lets the test wait for one.
class EventCounter final : public EventSink {
  public:
    void emit(const std::string& name, const json&) override {
        std::lock_guard guard(lock_);
        if (name == "duplicates-found") ++found_;
        changed_.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] { return found_ >= count; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int found_ = 0;
};

class DuplicateOperations : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        const std::string same(200 * 1024, 'a');
        std::string other = same;
        other[100 * 1024] = 'b';
        writeFile(dir / "clips/old.mp4", same);
        writeFile(dir / "clips/copies/new.mp4", same);
        writeFile(dir / "clips/same size.mp4", other);
        ASSERT_EQ(config->saveVideoPath(dir / "clips"), std::nullopt);
        std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        scanFolder(dir / "clips", *library, out.get());
        searches = std::make_unique<DuplicateSearches>(*config, *library, events);
        service = std::make_unique<AppService>(*config, *library, windows,
                                               ServiceTasks{{}, {}, {}, {}, searches.get()});
        registry = ServiceRegistry();
        registerAppService(registry, *service);
        dispatcher = std::make_unique<CallDispatcher>(registry);
    }

    void TearDown() override {
        dispatcher.reset();
        searches.reset();
    }

    int64_t idOf(const std::string& path) {
        return count("SELECT id FROM videos WHERE file_path = ?", {path});
    }

    // The file's time as the length pass after a scan records it.
    void fingerprint(const std::string& path, int64_t modifiedAt) {
        auto connection = library->acquire();
        ASSERT_TRUE(connection);
        ASSERT_EQ(ensureClipFingerprintTable(*connection.value), std::nullopt);
        sql("INSERT OR REPLACE INTO clip_fingerprints (video_id, file_size, modified_at, edge_hash) "
            "VALUES (?, 204800, ?, 'ends')",
            {idOf(path), modifiedAt});
    }

    EventCounter events;
    std::unique_ptr<DuplicateSearches> searches;
};

TEST_F(DuplicateOperations, TheSearchAnswersAtOnceAndItsGroupsAfterTheEvent) {
    sql("UPDATE videos SET quality_score = 4, created_at = 100 WHERE file_path = 'old.mp4'");
    sql("UPDATE videos SET created_at = 200 WHERE file_path = 'copies/new.mp4'");
    sql("INSERT INTO video_tags (video_id, tag_id) VALUES (?, 7), (?, 8)",
        {idOf("copies/new.mp4"), idOf("copies/new.mp4")});
    fingerprint("old.mp4", 1700000000);
    fingerprint("copies/new.mp4", 1700000500);
    sql("UPDATE videos SET last_played_time = 1700000900 WHERE file_path = 'old.mp4'");

    const json first = ok("FindDuplicateVideos");
    EXPECT_EQ(first, json::parse(R"({"searching":true,"groups":[],"unreadable":[]})"));
    ASSERT_TRUE(events.waitFor(1));
    // On the wire, keys in this order; clips by id.
    const std::string kept = std::to_string(idOf("old.mp4"));
    const std::string copy = std::to_string(idOf("copies/new.mp4"));
    EXPECT_EQ(call("GetDuplicateVideos").text,
              R"({"searching":false,"groups":[{"file_size":204800,"clips":[{"id":)" + copy +
                  R"(,"title":"new","file_path":"copies/new.mp4","file_size":204800,)"
                  R"("quality_score":0,"tag_count":2,"created_at":200,"play_count":0,)"
                  R"("file_time":1700000500},{"id":)" +
                  kept +
                  R"(,"title":"old","file_path":"old.mp4","file_size":204800,)"
                  R"("quality_score":4,"tag_count":0,"created_at":100,"play_count":1,)"
                  R"("file_time":1700000000}]}],"unreadable":[]})");

    // A clip moved to the Trash leaves its group, and a group of one is none.
    sql("UPDATE videos SET can_play = 0 WHERE file_path = 'copies/new.mp4'");
    EXPECT_EQ(ok("GetDuplicateVideos")["groups"], json::array());

    // A search again, while the last groups stay on offer.
    sql("UPDATE videos SET can_play = 1");
    EXPECT_EQ(ok("FindDuplicateVideos")["groups"].size(), 1u);
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(ok("GetDuplicateVideos")["groups"].size(), 1u);
}

TEST_F(DuplicateOperations, EachClipTellsItsPlaysAndItsFileTimeOrZeroWithoutTheirTables) {
    ok("FindDuplicateVideos");
    ASSERT_TRUE(events.waitFor(1));
    const auto factsOf = [&](const json& findings) {
        std::map<std::string, std::pair<int64_t, int64_t>> facts;
        for (const json& clip : findings["groups"][0]["clips"])
            facts[clip["file_path"]] = {clip["play_count"], clip["file_time"]};
        return facts;
    };
    sql(playHistoryTableStatements()[1].sql);
    sql("INSERT INTO play_memory (video_id, play_count) VALUES (?, 3)", {idOf("copies/new.mp4")});
    fingerprint("copies/new.mp4", 1600000000);
    fingerprint("old.mp4", 1600000900);
    auto facts = factsOf(ok("GetDuplicateVideos"));
    EXPECT_EQ(facts["copies/new.mp4"], std::make_pair(int64_t{3}, int64_t{1600000000}));
    EXPECT_EQ(facts["old.mp4"], std::make_pair(int64_t{0}, int64_t{1600000900}));

    // An older library, never played and never fingerprinted.
    sql("DROP TABLE play_memory");
    sql("DROP TABLE clip_fingerprints");
    facts = factsOf(ok("GetDuplicateVideos"));
    EXPECT_EQ(facts["copies/new.mp4"], std::make_pair(int64_t{0}, int64_t{0}));
    EXPECT_EQ(facts["old.mp4"], std::make_pair(int64_t{0}, int64_t{0}));
}

TEST_F(DuplicateOperations, MergingTagsIntoTheKeptClipIsUndoneAsOneChange) {
    const int64_t kept = idOf("old.mp4");
    const int64_t copy = idOf("copies/new.mp4");
    const int64_t third = idOf("same size.mp4");
    sql("INSERT INTO video_tags (video_id, tag_id) VALUES (?, 1), (?, 1), (?, 2), (?, 3)",
        {kept, copy, copy, third});
    const auto tagList = [&](int64_t id) {
        std::string list;
        EXPECT_EQ(library->query("SELECT group_concat(tag_id, ',') FROM (SELECT tag_id FROM "
                                 "video_tags WHERE video_id = ? ORDER BY tag_id)",
                                 {id},
                                 [&](const Statement& row) -> Error {
                                     list = row.columnText(0);
                                     return std::nullopt;
                                 }),
                  std::nullopt);
        return list;
    };

    // Only the tags it lacked are answered: those are what the undo takes off.
    EXPECT_EQ(ok("MergeVideoTags", {kept, {kept, copy, third}}), json({2, 3}));
    EXPECT_EQ(tagList(kept), "1,2,3");
    EXPECT_EQ(tagList(copy), "1,2");
    ok("RemoveTagsFromVideo", {kept, {2, 3}});
    EXPECT_EQ(tagList(kept), "1");

    // A failure half-way leaves none of it.
    sql("CREATE TRIGGER refuse_three BEFORE INSERT ON video_tags WHEN NEW.tag_id = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(call("MergeVideoTags", {kept, {copy, third}}).error, "refused");
    EXPECT_EQ(tagList(kept), "1");
}

}  // namespace
}  // namespace tessel::testing
