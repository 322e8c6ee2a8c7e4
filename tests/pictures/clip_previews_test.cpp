// Preview sheets: the moments they show, key-frame pictures, the program's
// own cache (keys, modification times, failures, its bound, file modes)
// and the clip server's preview route.
#include "media/pictures/clip_previews.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/gobject_ptr.h"
#include "media/pictures/preview_cache.h"
#include "media/pictures/preview_moments.h"
#include "media/pictures/preview_tiles.h"
#include "media/pictures/thumbnail_cache.h"
#include "media/serving/interface_origin.h"
#include "media/serving/video_server.h"
#include "tests/media/http_client.h"
#include "tests/pictures/picture_fixture.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::HttpClient;
using testing::makeClip;
using testing::mtimeOf;
using testing::octalMode;
using testing::TempDir;

// The count is one moment per 0.2 s, held at 50 from 10 s on, then one per 10 s once that gives
// more, up to 100. The two ends round differently: 7.3 / 0.2 = 36.5 gives 36, while 601 / 10 =
// 60.1 gives 61, so that gaps stay at least 0.2 s and at most 10 s. A clip of 0.1 s still gets one
// moment; zero, negative and non-finite lengths get none.
TEST(PreviewMoments, EvenlySpacedFromTheStartWithinTheirBounds) {
    struct Case {
        double duration;
        size_t count;
    };
    const std::vector<Case> cases = {
        {3.0, 15},     // short: no closer than a fifth of a second
        {7.3, 36},     // odd length
        {10.0, 50},    // one per 2 %
        {60.0, 50},
        {500.0, 50},
        {601.0, 61},   // long: at least one per 10 s
        {1000.0, 100},
        {7200.0, 100}, // never more than 100
        {0.1, 1},
        {0.0, 0},
        {-5.0, 0},
        {NAN, 0},
        {INFINITY, 0},
    };
    for (const Case& c : cases) {
        const auto moments = previewMoments(c.duration);
        ASSERT_EQ(moments.size(), c.count) << c.duration;
        // front() and back() below need a non-empty list.
        if (moments.empty()) continue;
        EXPECT_EQ(moments.front(), 0.0);
        // The gap is the length divided by the count, not a fixed 0.2 s: 7.3 s over 36 moments
        // gives about 0.203 s.
        const double step = c.duration / c.count;
        for (size_t i = 0; i < moments.size(); ++i) {
            EXPECT_NEAR(moments[i], i * step, 1e-9) << c.duration << " #" << i;
        }
        // The last moment lies one step before the end, where there is still a picture to show:
        // 9.8 s in a 10 s clip.
        EXPECT_LT(moments.back(), c.duration);
    }
}

TEST(PreviewMoments, SheetsAreTenPicturesWide) {
    // Each entry is count, columns, rows. Fewer than ten pictures make a single narrower row;
    // otherwise the rows are count / 10 rounded up, so 61 pictures need 7 rows.
    const std::vector<std::tuple<int, int, int>> cases = {
        {1, 1, 1}, {7, 7, 1}, {10, 10, 1}, {15, 10, 2}, {50, 10, 5}, {61, 10, 7}, {100, 10, 10}};
    for (const auto& [count, columns, rows] : cases) {
        const SheetGrid grid = sheetGridFor(count);
        EXPECT_EQ(grid.columns, columns) << count;
        EXPECT_EQ(grid.rows, rows) << count;
    }
}

// The mean colour of a tile's middle.
std::array<double, 3> tileColour(const PreviewTiles& tiles, size_t tile) {
    std::array<double, 3> sum{};
    int counted = 0;
    // Tiles lie one after another in the buffer, not side by side as on the sheet, with three
    // bytes a pixel and no padding between rows. At 160x90 a tile takes 43200 bytes, so tile 2
    // starts at byte 86400.
    const size_t tileBytes = static_cast<size_t>(tiles.tileWidth) * tiles.tileHeight * 3;
    // Leaves out a quarter on every side, so edge effects of scaling and compression don't colour
    // the mean. For 160x90 this reads x 40 to 119 and y 22 to 66. Both sides must be at least 2
    // pixels, or nothing is counted and the division below has no divisor.
    for (int y = tiles.tileHeight / 4; y < tiles.tileHeight * 3 / 4; ++y) {
        for (int x = tiles.tileWidth / 4; x < tiles.tileWidth * 3 / 4; ++x) {
            // Read as unsigned: with a signed char, brightness above 127 would count as negative
            // and spoil the mean.
            const auto* pixel = reinterpret_cast<const unsigned char*>(
                tiles.pixels.data() + tile * tileBytes + (y * tiles.tileWidth + x) * 3);
            for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
            ++counted;
        }
    }
    for (double& value : sum) value /= counted;
    return sum;
}

// The four containers with their usual codecs, a key frame every `keyGap`
// frames and no others, H.264's frames decoded out of order: each container
// reaches the decoder through its own demuxer and parser.
struct ClipKind {
    std::string extension;
    std::string codec;
};
// The gap counts frames, not seconds: at the 25 frames a second used here, 125 is 5 s and 10 is
// 0.4 s.
std::vector<ClipKind> clipKinds(int keyGap) {
    const std::string gap = std::to_string(keyGap);
    // An equal minimum and maximum gap, with scene-cut detection off, keeps the encoder from
    // adding key frames where the colour jumps. The tests rely on knowing exactly where the key
    // frames are. The two B-frames are what puts decoding order out of step with display order.
    const std::string h264 = "-c:v libx264 -pix_fmt yuv420p -g " + gap + " -keyint_min " + gap +
                             " -sc_threshold 0 -bf 2";
    return {
        {"mp4", h264},
        {"mkv", h264},
        {"webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g " + gap + " -keyint_min " + gap},
        // In order: with B-frames this encoder moves its key frames off the gap.
        {"avi", "-c:v mpeg4 -q:v 4 -g " + gap + " -sc_threshold 1000000000"},
    };
}

TEST(PreviewTiles, EachMomentShowsTheKeyFrameAtOrBeforeIt) {
    // A new hue every second; key frames only at 0 s and 5 s, none between:
    // many moments share a key frame.
    TempDir temp;
    for (const ClipKind& kind : clipKinds(125)) {
        SCOPED_TRACE(kind.extension);
        const std::string clip = temp / ("rare keys." + kind.extension);
        // The hue turns by a tenth of a circle each second, so at 5 s it has made half a turn,
        // from red to cyan. The seconds between have hues of their own, which would show up if a
        // tile came from a frame that is not a key frame.
        makeClip(clip, "color=c=red:s=320x180:r=25:d=10",
                 "-vf 'hue=H=2*PI*floor(t)/10' " + kind.codec);
        const auto tiles = grabPreviewTiles(clip);
        ASSERT_FALSE(tiles.error) << *tiles.error;
        // Asserted rather than expected, as is the buffer size below: the loop indexes both and
        // would read past their ends if they were short.
        ASSERT_EQ(tiles.value.times.size(), 50u);
        EXPECT_EQ(tiles.value.tileWidth, kPreviewTileWidth);
        // The height follows the clip's shape: 320x180 brought down to 160 wide gives 90.
        EXPECT_EQ(tiles.value.tileHeight, 90);
        // Containers note the length with different precision, hence the tolerance.
        EXPECT_NEAR(tiles.value.durationSeconds, 10.0, 0.1);
        ASSERT_EQ(tiles.value.pixels.size(), 50u * 160 * 90 * 3);
        // Red (the key frame at 0 s) up to 4.8 s, the opposite hue (the one at 5 s) from 5 s:
        // never a picture decoded from between key frames, never a grey one.
        for (size_t i = 0; i < 50; ++i) {
            const auto [r, g, b] = tileColour(tiles.value, i);
            // Moment 25 of 50 falls at about 5.0 s, right on the second key frame. The small
            // allowance keeps a rounding error just below 5 from asking for red there.
            const bool beforeSecondKey = tiles.value.times[i] < 5.0 - 1e-6;
            if (beforeSecondKey) {
                EXPECT_GT(r, 200) << "#" << i;
                EXPECT_LT(g, 60) << "#" << i;
                EXPECT_LT(b, 60) << "#" << i;
            } else {
                EXPECT_LT(r, 60) << "#" << i;
                // The hue filter turns the colour but keeps the brightness, so the opposite of red
                // is a dark cyan with green and blue around 150. That is why this bound is lower
                // than the 200 asked of red.
                EXPECT_GT(g, 120) << "#" << i;
                EXPECT_GT(b, 120) << "#" << i;
            }
        }
    }
}

TEST(PreviewTiles, KeyFramesCloserThanTheMomentsAreEachTheirOwn) {
    // Red and cyan by turns every fifth of a second; a key frame every 0.4 s,
    // always on red; 50 moments 0.6 s apart, half of them inside cyan.
    TempDir temp;
    for (const ClipKind& kind : clipKinds(10)) {
        SCOPED_TRACE(kind.extension);
        const std::string clip = temp / ("dense keys." + kind.extension);
        // Adding 0.5 moves the colour changes to 0.1 s, 0.3 s, 0.5 s and so on. The key frame at
        // 0.4 s then sits in the middle of the red span from 0.3 to 0.5 s, and a slightly rounded
        // timestamp can't turn it cyan.
        makeClip(clip, "color=c=red:s=320x180:r=25:d=30",
                 "-vf 'hue=H=PI*floor(t*5+0.5)' " + kind.codec);
        const auto tiles = grabPreviewTiles(clip);
        ASSERT_FALSE(tiles.error) << *tiles.error;
        ASSERT_EQ(tiles.value.times.size(), 50u);
        ASSERT_EQ(tiles.value.pixels.size(), 50u * 160 * 90 * 3);
        for (size_t i = 0; i < 50; ++i) {
            const auto [r, g, b] = tileColour(tiles.value, i);
            // Moment 1, at 0.6 s, lies inside cyan (floor(3.5) is odd), yet its tile must be red,
            // because the key frame it belongs to is the one at 0.4 s. An exact seek to the moment
            // would fail here.
            EXPECT_GT(r, 200) << "#" << i << " at " << tiles.value.times[i];
            EXPECT_LT(g, 60) << "#" << i;
            EXPECT_LT(b, 60) << "#" << i;
        }
    }
}

TEST(PreviewTiles, OddClipsGiveAFullSheetAndBadOnesAClearError) {
    TempDir temp;
    const std::string whole = temp / "whole.mkv";
    makeClip(whole, "testsrc=duration=10:size=320x240:rate=25",
             "-c:v libx264 -pix_fmt yuv420p -g 50 -bf 2");
    // Read once for the cut-short case, whose maker captures it by reference; it must therefore
    // outlive the table.
    const std::string bytes = testing::readFile(whole);
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        size_t moments;  // 0: must fail with a text
    };
    const std::vector<Case> cases = {
        {"every frame a key.mp4",
         [](const std::string& path) {
             makeClip(path, "testsrc=duration=3:size=320x240:rate=25",
                      "-c:v libx264 -pix_fmt yuv420p -g 1");
         },
         15},
        {"raw pictures.avi",
         [](const std::string& path) {
             makeClip(path, "testsrc=duration=3:size=160x120:rate=25",
                      "-c:v rawvideo -pix_fmt yuv420p");
         },
         15},
        {"one frame.mp4",
         [](const std::string& path) {
             // A single frame at 25 frames a second. It is shorter than the 0.2 s gap but still
             // owes one picture.
             makeClip(path, "testsrc=duration=0.04:size=320x240:rate=25",
                      "-c:v libx264 -pix_fmt yuv420p");
         },
         1},
        // The length in its header says 10 s; the frames stop half-way.
        {"cut short.mkv",
         [&](const std::string& path) { testing::writeFile(path, bytes.substr(0, bytes.size() / 2)); },
         50},
        {"sound only.mp4",
         [](const std::string& path) { makeClip(path, "sine=duration=2", "-c:a aac"); }, 0},
        {"empty.mp4", [](const std::string& path) { testing::writeFile(path, ""); }, 0},
        {"noise.avi",
         [](const std::string& path) { testing::writeFile(path, std::string(65536, '\x5a')); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = temp / c.name;
        c.make(clip);
        const auto tiles = grabPreviewTiles(clip);
        // For clips without usable pictures the wording of the error is left open; it just has to
        // say something.
        if (c.moments == 0) {
            ASSERT_TRUE(tiles.error);
            EXPECT_FALSE(tiles.error->empty());
            continue;
        }
        ASSERT_FALSE(tiles.error) << *tiles.error;
        // The cut-short clip must give all 50 tiles too, although its frames end well before the
        // later moments. The count follows the length in the header, and the pixel buffer must
        // match it in full.
        EXPECT_EQ(tiles.value.times.size(), c.moments);
        EXPECT_EQ(tiles.value.pixels.size(),
                  c.moments * tiles.value.tileWidth * tiles.value.tileHeight * 3);
    }
}

// Waits for the preview events.
class PreviewEvents : public EventSink {
  public:
    // Runs on whichever thread sends the event, hence the lock. Other events are not stored; they
    // merely wake the waiters, which look again and go back to sleep.
    void emit(const std::string& name, const nlohmann::json& datum) override {
        std::lock_guard guard(lock_);
        if (name == kClipPreviewsEvent) events_.push_back(datum);
        arrived_.notify_all();
    }
    // Returns the event for this id that comes after `skip` earlier ones, or a null value if none
    // arrives within 120 s. An event that came before the call is found as well, since the list is
    // searched before sleeping.
    nlohmann::json waitFor(int64_t id, size_t skip) {
        std::unique_lock guard(lock_);
        nlohmann::json found;
        arrived_.wait_for(guard, std::chrono::seconds(120), [&] {
            // Starts from zero at every wake-up, because the whole list is searched again.
            size_t seen = 0;
            for (const auto& event : events_) {
                // The counter moves only when the id matches. With skip 1, the first match
                // compares 0 with 1 and is passed over, and the second is returned.
                if (event["id"] == id && seen++ == skip) {
                    found = event;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    size_t countFor(int64_t id) {
        std::lock_guard guard(lock_);
        return std::count_if(events_.begin(), events_.end(),
                             [&](const auto& event) { return event["id"] == id; });
    }

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    // Kept for the whole test and not cleared, so counts and skips run from its start, across a
    // restart of the previews too.
    std::vector<nlohmann::json> events_;
};

class ClipPreviewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the previews are created, so the cache lands in the temporary folder, where
        // root() looks for it, and not in the user's own. The variable holds for the whole process
        // and each test overwrites it.
        setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
        ASSERT_EQ(config.load(temp / "config.yaml").failure, Config::LoadFailure::None);
        ASSERT_FALSE(config.saveVideoPath(folder()));
        std::filesystem::create_directories(folder());
        previews = std::make_unique<ClipPreviews>(config, events);
    }
    // Stops the background work while the config and the event sink it was given still exist.
    void TearDown() override { previews->stop(); }

    std::string folder() const { return temp / "clips"; }
    std::string root() const { return temp / "cache/tesselview/previews"; }
    std::string pathOf(const std::string& name) const { return folder() + "/" + name; }
    std::string uriOf(const std::string& name) const { return fileUriForPath(pathOf(name)); }

    // Asks, and waits for the background answer when one is due.
    nlohmann::json askAndWait(int64_t id, const std::string& name) {
        // Counted before asking, because the background answer may arrive before request()
        // returns. Counting afterwards would skip that answer and wait for one that doesn't come.
        const size_t before = events.countFor(id);
        const ClipPreviewSheet first = previews->request(id, name);
        // An answer other than "pending" is final and no event follows it. It is turned into the
        // same JSON form as an event, so callers can treat both alike.
        if (first.state != "pending") return clipPreviewSheetJson(first);
        return events.waitFor(id, before);
    }

    TempDir temp;
    Config config;
    PreviewEvents events;
    // Declared last and so destroyed first, before the sink, the config and the folder it works
    // with.
    std::unique_ptr<ClipPreviews> previews;
};

TEST_F(ClipPreviewsTest, MakesAPrivateSheetOnceAndAnswersFromTheCacheAfter) {
    // The subfolder and the space test the escaping: in the URLs below the slash stays as it is
    // and the space becomes %20.
    makeClip(pathOf("sub/a b.mp4"), "testsrc=duration=6:size=320x240:rate=25");
    const ClipPreviewSheet first = previews->request(7, "sub/a b.mp4");
    EXPECT_EQ(first.state, "pending");
    EXPECT_EQ(first.sheetUrl, "");
    const nlohmann::json made = events.waitFor(7, 0);
    ASSERT_EQ(made["state"], "ready") << made.dump();
    const std::string port = std::to_string(config.effectivePort());
    // The clip's modification time is part of both URLs, so a changed clip gets new addresses and
    // a page can't go on showing a picture it fetched earlier.
    const std::string version = std::to_string(mtimeOf(pathOf("sub/a b.mp4")));
    EXPECT_EQ(made["sheet_url"],
              "http://127.0.0.1:" + port + "/preview/sub/a%20b.mp4?part=sheet&v=" + version);
    EXPECT_EQ(made["index_url"],
              "http://127.0.0.1:" + port + "/preview/sub/a%20b.mp4?part=index&v=" + version);

    // Keyed like the desktop's thumbnails, private to the user.
    const std::string sheet = previewSheetPath(root(), uriOf("sub/a b.mp4"));
    const std::string index = previewIndexPath(root(), uriOf("sub/a b.mp4"));
    // Takes the 32-character name out of the thumbnail path, leaving out the 8 characters of
    // folder before it and the extension after it.
    EXPECT_EQ(sheet, root() + "/" + thumbnailPathFor("", ThumbnailSize::Normal,
                                                     uriOf("sub/a b.mp4")).substr(8, 32) + ".jpg");
    EXPECT_EQ(octalMode(sheet), "600");
    EXPECT_EQ(octalMode(index), "600");
    EXPECT_EQ(octalMode(root()), "700");
    const auto facts = readPreviewIndex(index);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->uri, uriOf("sub/a b.mp4"));
    EXPECT_EQ(facts->mtime, mtimeOf(pathOf("sub/a b.mp4")));
    EXPECT_EQ(facts->times.size(), 30u);  // 6 s: one per fifth of a second
    EXPECT_EQ(facts->columns, 10);
    EXPECT_EQ(facts->rows, 3);
    EXPECT_EQ(facts->tileWidth, 160);
    EXPECT_EQ(facts->tileHeight, 120);
    int width = 0;
    int height = 0;
    ASSERT_NE(gdk_pixbuf_get_file_info(sheet.c_str(), &width, &height), nullptr);
    // Ten columns of 160 and three rows of 120 pixels.
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 360);

    // Asked again: ready at once, nothing made.
    const ClipPreviewSheet again = previews->request(7, "sub/a b.mp4");
    EXPECT_EQ(again.state, "ready");
    EXPECT_EQ(again.sheetUrl, made["sheet_url"]);
    // Leaves time for an event that should not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(events.countFor(7), 1u);

    // A changed clip gets a new sheet.
    struct utimbuf later {
        mtimeOf(pathOf("sub/a b.mp4")) + 10, mtimeOf(pathOf("sub/a b.mp4")) + 10
    };
    utime(pathOf("sub/a b.mp4").c_str(), &later);
    const nlohmann::json remade = askAndWait(7, "sub/a b.mp4");
    ASSERT_EQ(remade["state"], "ready");
    EXPECT_EQ(events.countFor(7), 2u);
    // The same index path as before: the key comes from the URI without the time, so the new entry
    // replaces the old one.
    EXPECT_EQ(readPreviewIndex(index)->mtime, later.modtime);
}

TEST_F(ClipPreviewsTest, AnUnreadableClipIsNotedOnceAndTriedAgainWhenItChanges) {
    testing::writeFile(pathOf("broken.mp4"), std::string(4096, 'x'));
    EXPECT_EQ(askAndWait(3, "broken.mp4")["state"], "failed");
    EXPECT_TRUE(std::filesystem::exists(previewFailPath(root(), uriOf("broken.mp4"))));
    EXPECT_EQ(octalMode(previewFailPath(root(), uriOf("broken.mp4"))), "600");

    // Another run: the note answers at once, nothing is tried.
    previews->stop();
    previews = std::make_unique<ClipPreviews>(config, events);
    const size_t before = events.countFor(3);
    // The new object has nothing in memory about this clip, so the answer must come from the note
    // on disk.
    EXPECT_EQ(previews->request(3, "broken.mp4").state, "failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(events.countFor(3), before);

    // Made whole: tried again.
    makeClip(pathOf("broken.mp4"));
    // Rewriting the clip may fall within the same second as the first write, which would leave the
    // note looking current; the time is therefore moved on explicitly.
    struct utimbuf later {
        mtimeOf(pathOf("broken.mp4")) + 10, mtimeOf(pathOf("broken.mp4")) + 10
    };
    utime(pathOf("broken.mp4").c_str(), &later);
    EXPECT_EQ(askAndWait(3, "broken.mp4")["state"], "ready");
    // Clips outside the folder, or missing, fail at once.
    EXPECT_EQ(previews->request(4, "../secret.mp4").state, "failed");
    EXPECT_EQ(previews->request(5, "missing.mp4").state, "failed");
}

TEST(PreviewCacheBound, RemovesTheLeastRecentlyUsedEntriesFirst) {
    TempDir temp;
    const std::string root = temp / "previews";
    std::filesystem::create_directories(root);
    const auto now = time(nullptr);
    // Five entries of 300 KiB (sheet) + 1 KiB (index), last used 50, 40, ... 10 s ago.
    std::vector<std::string> keys;
    for (int i = 0; i < 5; ++i) {
        // 32 characters, the length of a real key, ending in the entry's number.
        const std::string key = std::string(31, 'a') + static_cast<char>('0' + i);
        keys.push_back(key);
        testing::writeFile(root + "/" + key + ".jpg", std::string(300 << 10, 's'));
        testing::writeFile(root + "/" + key + ".json", std::string(1 << 10, 'i'));
        const struct utimbuf used {
            now - 50 + i * 10, now - 50 + i * 10
        };
        utime((root + "/" + key + ".jpg").c_str(), &used);
        utime((root + "/" + key + ".json").c_str(), &used);
    }
    // Used just now, so kept although the oldest written.
    const struct utimbuf touched {
        now, now
    };
    // Only the index is touched; the sheet stays 50 s old. The entry must survive, so the index's
    // time is what counts as its last use.
    utime((root + "/" + keys[0] + ".json").c_str(), &touched);
    // A write cut short long ago, one under way, and a stranger's file.
    testing::writeFile(root + "/" + keys[1] + ".jpg.Ab12Cd", "old");
    const struct utimbuf old {
        now - 3600, now - 3600
    };
    // An hour old, so it counts as abandoned. The similar file written next has a fresh time and
    // must be left to its writer.
    utime((root + "/" + keys[1] + ".jpg.Ab12Cd").c_str(), &old);
    testing::writeFile(root + "/" + keys[2] + ".json.Zz99Yy", "new");
    testing::writeFile(root + "/notes.txt", std::string(100 << 10, 'n'));

    // The entries take 5 x 301 = 1505 KiB. By last use, entry 1 goes first (1204 KiB left), then
    // entry 2 (903 KiB), which fits. The 100 KiB of notes.txt must not be counted: with them the
    // total would be 1003 KiB and entry 3 would go as well.
    boundPreviewCache(root, 1000 << 10);  // room for three entries
    auto present = [&](const std::string& name) { return std::filesystem::exists(root + "/" + name); };
    EXPECT_TRUE(present(keys[0] + ".jpg"));
    EXPECT_FALSE(present(keys[1] + ".jpg"));
    EXPECT_FALSE(present(keys[1] + ".json"));
    EXPECT_FALSE(present(keys[2] + ".jpg"));
    EXPECT_TRUE(present(keys[3] + ".jpg"));
    EXPECT_TRUE(present(keys[4] + ".json"));
    EXPECT_FALSE(present(keys[1] + ".jpg.Ab12Cd"));
    // Kept although its entry was removed: a write under way is judged by its own age.
    EXPECT_TRUE(present(keys[2] + ".json.Zz99Yy"));
    EXPECT_TRUE(present("notes.txt"));
}

TEST_F(ClipPreviewsTest, NewSheetsKeepTheCacheWithinTheSizeInTheSettings) {
    // The limit is 1024 KiB and the old entry fills 1000 of them, so the new sheet and its index
    // need just over 24 KiB to push it out.
    ASSERT_FALSE(config.saveSection("previews", {{"cache_mib", 1}}));
    const std::string old = std::string(32, 'b');
    std::filesystem::create_directories(root());
    testing::writeFile(root() + "/" + old + ".jpg", std::string(1000 << 10, 's'));
    testing::writeFile(root() + "/" + old + ".json", "{}");
    // Makes the old entry the least recently used, so it is the one removed and not the sheet just
    // made.
    const struct utimbuf longAgo {
        time(nullptr) - 100, time(nullptr) - 100
    };
    utime((root() + "/" + old + ".json").c_str(), &longAgo);
    utime((root() + "/" + old + ".jpg").c_str(), &longAgo);
    makeClip(pathOf("new.mp4"));
    ASSERT_EQ(askAndWait(1, "new.mp4")["state"], "ready");
    // Checked right after the event, so the cache must be brought within its limit before "ready"
    // is announced.
    EXPECT_FALSE(std::filesystem::exists(root() + "/" + old + ".jpg"));
    EXPECT_TRUE(std::filesystem::exists(previewSheetPath(root(), uriOf("new.mp4"))));
}

class NullSink : public EventSink {
  public:
    void emit(const std::string&, const nlohmann::json&) override {}
};

TEST_F(ClipPreviewsTest, PreviewRouteServesOnlyCurrentSheetsToThePage) {
    makeClip(pathOf("in/a b.mp4"));
    testing::writeFile(temp / "secret.mp4", "outside");
    const int port = testing::freePort();
    // Saved before the server starts and before a sheet is asked for, because both the listening
    // port and the URLs in the events come from the config.
    ASSERT_FALSE(config.saveServerPort(port));
    // Shared with the server's callback, which may still run after this test has given up waiting.
    auto listening = std::make_shared<std::promise<void>>();
    static NullSink sink;
    std::thread([this, listening] {
        runVideoServer(config, sink, stdout, [listening] { listening->set_value(); });
    }).detach();
    ASSERT_EQ(listening->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

    HttpClient client(port);
    const std::string origin = kInterfaceOrigin;
    const std::vector<std::pair<std::string, std::string>> fromPage = {{"Origin", origin}};
    const std::string sheetTarget = "/preview/in/a%20b.mp4?part=sheet";
    // The clip exists but has no sheet yet, which gets a different text from a missing clip ("file
    // not found").
    EXPECT_EQ(client.send("GET", sheetTarget, fromPage).body, "preview not ready\n");
    const nlohmann::json made = askAndWait(1, "in/a b.mp4");
    ASSERT_EQ(made["state"], "ready");
    const std::string url = made["sheet_url"];
    // Cuts off scheme, host and port and keeps the path with its query, including the version.
    const std::string target = url.substr(url.find("/preview/"));
    const std::string indexUrl = made["index_url"];
    const std::string indexTarget = indexUrl.substr(indexUrl.find("/preview/"));

    const std::string jpeg = testing::readFile(previewSheetPath(root(), uriOf("in/a b.mp4")));
    const std::string index = testing::readFile(previewIndexPath(root(), uriOf("in/a b.mp4")));
    struct Case {
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
        std::string body;
    };
    // The version may be left out of the request, as sheetTarget shows. An escaped slash (%2F) is
    // decoded before the path is checked, so "..%2F" can't lead out of the folder. A missing or
    // foreign Origin is refused even for a sheet that is ready.
    const std::vector<Case> cases = {
        {target, fromPage, 200, jpeg},
        {sheetTarget, fromPage, 200, jpeg},
        {indexTarget, fromPage, 200, index},
        {"/preview/in/a%20b.mp4", fromPage, 400, "invalid part\n"},
        {"/preview/in/a%20b.mp4?part=../x", fromPage, 400, "invalid part\n"},
        {target, {{"Origin", "http://example.com"}}, 403, "forbidden\n"},
        {target, {}, 403, "forbidden\n"},
        {indexTarget, {{"Origin", "null"}}, 403, "forbidden\n"},
        {"/preview/..%2Fsecret.mp4?part=sheet", fromPage, 400, "invalid path\n"},
        {"/preview/in%2F..%2F..%2Fsecret.mp4?part=index", fromPage, 400, "invalid path\n"},
        {"/preview/?part=sheet", fromPage, 400, "missing file name\n"},
        {"/preview/missing.mp4?part=sheet", fromPage, 404, "file not found\n"},
    };
    for (const Case& c : cases) {
        const auto reply = client.send("GET", c.target, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_EQ(reply.body, c.body) << c.target;
        // Refusals carry this header too, and it names the interface's own origin whatever the
        // request sent.
        EXPECT_EQ(reply.header("access-control-allow-origin"), origin) << c.target;
    }
    EXPECT_EQ(client.send("GET", target, fromPage).header("content-type"), "image/jpeg");
    const std::string otherHost = "evil.example:" + std::to_string(port);
    // The right Origin is not enough: a request under another host name is refused as well.
    EXPECT_EQ(client.send("GET", target, fromPage, &otherHost).status, 403);

    // A changed clip's old sheet is not served.
    struct utimbuf later {
        mtimeOf(pathOf("in/a b.mp4")) + 10, mtimeOf(pathOf("in/a b.mp4")) + 10
    };
    // Sheet and index are still in the cache under the same names, so the 404 can only come from
    // the clip's newer time.
    utime(pathOf("in/a b.mp4").c_str(), &later);
    EXPECT_EQ(client.send("GET", target, fromPage).status, 404);
    EXPECT_EQ(client.send("GET", indexTarget, fromPage).status, 404);
}

}  // namespace
}  // namespace tessel
