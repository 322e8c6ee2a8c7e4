// Clip pictures in the desktop's shared thumbnail cache: names, keys, reuse of
// pictures other programs made, remaking, failure records, atomic writes,
// and the clip server's picture route.
#include "media/pictures/clip_pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "media/pictures/frame_grabber.h"
#include "media/pictures/thumbnail_cache.h"
#include "media/serving/interface_origin.h"
#include "media/serving/video_server.h"
#include "tests/media/http_client.h"
#include "tests/pictures/picture_fixture.h"
#include "tests/pictures/png_text.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::ClipPicturesTest;
using testing::EventLog;
using testing::HttpClient;
using testing::makeClip;
using testing::mtimeOf;
using testing::octalMode;
using testing::readPngText;
using testing::TempDir;

TEST(ThumbnailNames, FileUriAndCachePathFollowTheDesktopRule) {
    // Expected MD5 values come from md5sum over the URI text.
    struct Case {
        // An empty md5 means that only the URI and the folder are checked for that path.
        std::string path;
        std::string uri;
        std::string md5;
    };
    // Spaces, "#", "%" and bytes beyond ASCII are escaped byte by byte, even a byte that is not
    // valid UTF-8, while "+", "=", "&" and parentheses stay as they are. Another program that
    // escaped differently would get another MD5 and so miss the picture.
    const std::vector<Case> cases = {
        {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png",
         "c6ee772d9e49320e97ec29a7eb5b1697"},
        {"/v/a b.mp4", "file:///v/a%20b.mp4", "82ef80d05f92f8f0649d8c6d21b0543f"},
        {"/v/a#1%2.mkv", "file:///v/a%231%252.mkv", ""},
        {"/v/视频.webm", "file:///v/%E8%A7%86%E9%A2%91.webm", ""},
        {"/v/bad\xff.avi", "file:///v/bad%FF.avi", ""},
        {"/v/x+y=z&(1).mp4", "file:///v/x+y=z&(1).mp4", ""},
    };
    for (const Case& c : cases) {
        const std::string uri = fileUriForPath(c.path);
        EXPECT_EQ(uri, c.uri) << c.path;
        const std::string path = thumbnailPathFor("/c/thumbnails", ThumbnailSize::Large, uri);
        // "/c/thumbnails/large/" is 20 characters long. The size picks only the folder; the file
        // name comes from the URI.
        EXPECT_EQ(path.substr(0, 20), "/c/thumbnails/large/") << path;
        if (!c.md5.empty()) {
            EXPECT_EQ(thumbnailPathFor("/c/thumbnails", ThumbnailSize::Normal, uri),
                      "/c/thumbnails/normal/" + c.md5 + ".png");
        }
    }
}

TEST(ThumbnailNames, CacheRootFollowsXdgCacheHome) {
    struct Case {
        const char* cacheHome;
        const char* home;
        std::string root;
    };
    // An empty or relative XDG_CACHE_HOME counts as unset and gives way to HOME. With neither to
    // go by, the root is empty.
    const std::vector<Case> cases = {
        {"/x/cache", "/home/ann", "/x/cache/thumbnails"},
        {"", "/home/ann", "/home/ann/.cache/thumbnails"},
        {nullptr, "/home/ann", "/home/ann/.cache/thumbnails"},
        {"relative/cache", "/home/ann", "/home/ann/.cache/thumbnails"},
        {nullptr, "", ""},
    };
    // Copied into a string, because the pointer from getenv may not survive the setenv calls
    // below.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.cacheHome)
            setenv("XDG_CACHE_HOME", c.cacheHome, 1);
        else
            unsetenv("XDG_CACHE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(thumbnailRoot(), c.root) << (c.cacheHome ? c.cacheHome : "(unset)");
    }
    // Put back for the tests that run after this one in the same process.
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
}

TEST_F(ClipPicturesTest, MadePicturesCarryTheirKeysForAwkwardNames) {
    const std::vector<std::string> names = {"a b.mp4", "sub/a#1%2.mp4", "视频.mp4", "bad\xff.mp4"};
    // Only the first clip is encoded; the others are copies of it under names that are harder to
    // escape, one of them in a subfolder.
    makeClip(pathOf(names[0]));
    for (size_t i = 1; i < names.size(); ++i) {
        std::filesystem::create_directories(std::filesystem::path(pathOf(names[i])).parent_path());
        std::filesystem::copy_file(pathOf(names[0]), pathOf(names[i]));
    }
    for (const std::string& name : names) {
        const nlohmann::json answer = askAndWait(name);
        ASSERT_TRUE(answer.is_object()) << name << ": no answer";
        EXPECT_EQ(answer["state"], "ready") << name;
        EXPECT_EQ(answer["duration"], 3) << name;
        const std::string png = thumbnailOf(name);
        const auto read = readPngText(png);
        // Stops here if the file is missing or cut short, since the key checks below read its text
        // with at(), which throws on a missing key.
        ASSERT_TRUE(read.complete) << name;
        EXPECT_EQ(read.width, 128);
        EXPECT_EQ(read.height, 96);  // 4:3 kept
        // These keys tie the picture to one state of one clip: the address says which clip, the
        // time and the size say which version of it.
        EXPECT_EQ(read.text.at("Thumb::URI"), fileUriForPath(pathOf(name)));
        EXPECT_EQ(read.text.at("Thumb::MTime"), std::to_string(mtimeOf(pathOf(name))));
        EXPECT_EQ(read.text.at("Thumb::Size"),
                  std::to_string(std::filesystem::file_size(pathOf(name))));
        EXPECT_EQ(read.text.at("Thumb::Mimetype"), "video/mp4");
        EXPECT_EQ(read.text.at("Thumb::Movie::Length"), "3");
        // Pictures show what the user's clips contain, so the files and the folders are open to
        // their owner alone.
        EXPECT_EQ(octalMode(png), "600");
        EXPECT_EQ(octalMode(root() + "/normal"), "700");
        EXPECT_EQ(octalMode(root()), "700");
    }
    // Nothing half-written is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(root() + "/normal")) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
}

TEST_F(ClipPicturesTest, PictureIsTakenAtATenthOfTheClipAndFitsItsSquare) {
    // Black for the first 0.3 s, then white: the first frame would be black.
    makeClip(
        pathOf("fade.mp4"),
        "color=c=black:s=320x180:d=0.3:r=25,format=yuv420p[a];color=c=white:s=320x180:d=4.7:r=25,"
        "format=yuv420p[b];[a][b]concat=n=2:v=1:a=0");
    struct Case {
        std::string name;
        std::string input;
        std::string codec;
        ThumbnailSize size;
        int width, height;
    };
    // The longer side is brought to the edge of the size and the other follows: 1280x720 into 256
    // gives 256x144, and 240x320 into 128 gives 96x128.
    const std::vector<Case> cases = {
        {"wide.mkv", "testsrc=duration=2:size=1280x720:rate=25", "-c:v libx264 -pix_fmt yuv420p",
         ThumbnailSize::Large, 256, 144},
        {"portrait.webm", "testsrc=duration=2:size=240x320:rate=25", "-c:v libvpx-vp9 -b:v 200k",
         ThumbnailSize::Normal, 96, 128},
        {"small.avi", "testsrc=duration=2:size=100x80:rate=25", "-c:v mpeg4", ThumbnailSize::Normal,
         100, 80},  // never made larger
    };
    for (const Case& c : cases) makeClip(pathOf(c.name), c.input, c.codec);

    // The clip lasts 0.3 + 4.7 = 5 s, so a tenth of it is 0.5 s, well into the white part.
    auto frame = grabClipFrame(pathOf("fade.mp4"), 128);
    ASSERT_TRUE(frame) << *frame.error;
    GdkPixbuf* picture = frame.value.picture.get();
    // Address of the middle pixel: half the rows down, then half the width across at 3 bytes a
    // pixel. Rows are stepped by the rowstride, which may be more than the width times 3.
    const guchar* middle = gdk_pixbuf_get_pixels(picture) +
                           gdk_pixbuf_get_height(picture) / 2 * gdk_pixbuf_get_rowstride(picture) +
                           gdk_pixbuf_get_width(picture) / 2 * 3;
    EXPECT_GT(middle[0], 200) << "the frame at a tenth of the clip is white, the first is black";
    EXPECT_NEAR(*frame.value.durationSeconds, 5.0, 0.1);

    for (const Case& c : cases) {
        auto made = grabClipFrame(pathOf(c.name), thumbnailEdge(c.size));
        ASSERT_TRUE(made) << c.name << ": " << *made.error;
        EXPECT_EQ(gdk_pixbuf_get_width(made.value.picture.get()), c.width) << c.name;
        EXPECT_EQ(gdk_pixbuf_get_height(made.value.picture.get()), c.height) << c.name;
        // A tolerance, because the length a container gives need not be exactly the one asked for.
        EXPECT_NEAR(*made.value.durationSeconds, 2.0, 0.1) << c.name;
    }
}

TEST_F(ClipPicturesTest, PictureMadeByFfmpegthumbnailerIsUsedAsItIs) {
    // The space and the accent make the lookup depend on both programs escaping the name alike.
    const std::string name = "their clip é.mp4";
    makeClip(pathOf(name));
    const std::string png = thumbnailOf(name);
    // Nothing has been asked of the cache yet, so its folder has to be made for the other program.
    std::filesystem::create_directories(root() + "/normal");
    const std::string command = "ffmpegthumbnailer -c png -s 128 -i '" + pathOf(name) + "' -o '" +
                                png + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The content and the inode are both noted: a picture made again and moved into place could
    // have the same bytes but would be another file.
    const std::string before = testing::readFile(png);
    struct stat beforeInfo {};
    stat(png.c_str(), &beforeInfo);

    const ClipPicture answer = ask(name);
    EXPECT_EQ(answer.state, "ready");
    EXPECT_EQ(answer.durationSeconds, 3);  // their Thumb::Movie::Length
    EXPECT_NE(answer.url.find("/thumb/their%20clip%20%C3%A9.mp4?size=normal"), std::string::npos)
        << answer.url;
    // Leaves time for a job queued by mistake to report itself; without the wait the count of 0
    // would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events.countFor(idOf(name)), 0u) << "nothing was queued";
    struct stat afterInfo {};
    stat(png.c_str(), &afterInfo);
    EXPECT_EQ(afterInfo.st_ino, beforeInfo.st_ino);
    EXPECT_EQ(testing::readFile(png), before);
}

TEST_F(ClipPicturesTest, ChangedClipIsMadeAgain) {
    makeClip(pathOf("c.mp4"));
    ASSERT_EQ(askAndWait("c.mp4")["state"], "ready");
    const long long firstTime = mtimeOf(pathOf("c.mp4"));
    EXPECT_EQ(ask("c.mp4").state, "ready") << "current: answered from the cache";

    // A different length, so that the new duration shows the picture was made from the new
    // content.
    makeClip(pathOf("c.mp4"), "testsrc=duration=7:size=320x240:rate=25");
    // The time is set by hand, because the clip could be rewritten within the same second and then
    // look unchanged to a comparison in whole seconds.
    struct utimbuf later {
        firstTime + 100, firstTime + 100
    };
    utime(pathOf("c.mp4").c_str(), &later);
    const nlohmann::json remade = askAndWait("c.mp4");
    EXPECT_EQ(remade["state"], "ready");
    EXPECT_EQ(remade["duration"], 7);
    // The URL carries the clip's modification time, so a changed clip gets a new URL and a picture
    // cached under the old one is not shown for it.
    EXPECT_NE(remade["url"].get<std::string>().find("&v=" + std::to_string(firstTime + 100)),
              std::string::npos);
    EXPECT_EQ(readPngText(thumbnailOf("c.mp4")).text.at("Thumb::MTime"),
              std::to_string(firstTime + 100));
}

TEST_F(ClipPicturesTest, BrokenClipIsRecordedOnceAndTriedAgainWhenItChanges) {
    // Has a clip's name but no video in it, so grabbing a frame must fail.
    testing::writeFile(pathOf("broken.mp4"), std::string(5000, 'x'));
    EXPECT_EQ(askAndWait("broken.mp4")["state"], "failed");
    // A failure is remembered as a PNG file with the same keys, in a folder of its own below
    // "fail", so it is never taken for a picture of the clip.
    const std::string record = failRecordPathFor(root(), fileUriForPath(pathOf("broken.mp4")));
    EXPECT_NE(record.find("/fail/tesselview-"), std::string::npos);
    const auto keys = readPngText(record);
    ASSERT_TRUE(keys.complete);
    EXPECT_EQ(keys.text.at("Thumb::URI"), fileUriForPath(pathOf("broken.mp4")));
    EXPECT_FALSE(std::filesystem::exists(thumbnailOf("broken.mp4")));

    struct stat first {};
    stat(record.c_str(), &first);
    EXPECT_EQ(ask("broken.mp4").state, "failed") << "not tried again";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Still the one event of the first try: the second request was answered from the record and
    // queued nothing.
    EXPECT_EQ(events.countFor(idOf("broken.mp4")), 1u);

    makeClip(pathOf("broken.mp4"));
    struct utimbuf later {
        // Counted from the time of the record, which is no earlier than that of the broken clip,
        // so the new time surely differs from the one recorded.
        first.st_mtime + 50, first.st_mtime + 50
    };
    utime(pathOf("broken.mp4").c_str(), &later);
    EXPECT_EQ(askAndWait("broken.mp4")["state"], "ready");
}

TEST_F(ClipPicturesTest, RequestsOutsideTheFolderOrOfBadSizesAreRefused) {
    testing::writeFile(temp / "secret.mp4", "outside");
    // A way out of the folder, no name, an absolute path, a file that does not exist, a name with
    // a zero byte inside, and the folder itself. The length 7 is needed for the zero byte; without
    // it the string would end after "a".
    const std::vector<std::string> names = {
        "../secret.mp4", "", "/etc/passwd", "missing.mp4", std::string("a\0b.mp4", 7), "."};
    for (const std::string& name : names) {
        EXPECT_EQ(ask(name).state, "failed") << name;
    }
    EXPECT_EQ(pictures->request(1, "x.mp4", "huge").error, "unsupported picture size: huge");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Refused requests must leave no trace: not even the folder for pictures has been made.
    EXPECT_FALSE(std::filesystem::exists(root() + "/normal"));
}

TEST(ThumbnailFile, ReaderNeverSeesAPartialPicture) {
    TempDir temp;
    const std::string png = temp / "thumbnails/normal/x.png";
    GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 256, 256));
    // Noise compresses badly, so each write takes a while.
    guchar* pixels = gdk_pixbuf_get_pixels(picture.get());
    // A row is 256 * 3 = 768 bytes, a multiple of 4, so there is no padding and one flat loop
    // fills the picture. The largest product, 196607 * 7919, is about 1.56 billion and still fits
    // an int.
    for (int i = 0; i < 256 * 256 * 3; ++i) pixels[i] = static_cast<guchar>((i * 7919) % 251);
    ThumbnailFacts facts{"file:///x.mp4", 1, 2, "video/mp4", 3};
    // Written once before the reader starts, so that the file exists from its first read on; a
    // missing file would count as partial.
    ASSERT_FALSE(writeThumbnailFile(png, picture.get(), facts));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, partial{0};
    std::thread reader([&] {
        while (!done) {
            const auto read = readPngText(png);
            ++reads;
            if (!read.complete) ++partial;
        }
    });
    for (int i = 0; i < 40; ++i) {
        // A different time in each round, so the 39 read at the end shows that the last write is
        // the one in place.
        facts.mtime = i;
        ASSERT_FALSE(writeThumbnailFile(png, picture.get(), facts));
    }
    done = true;
    reader.join();
    // Without a single read, the count of 0 partial pictures would mean nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(readPngText(png).text.at("Thumb::MTime"), "39");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "thumbnails/normal")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST(ThumbnailFile, UnwritableCacheIsAnErrorNotACrash) {
    TempDir temp;
    // A file in the way makes creating the folder fail even for root, whom missing permissions
    // would not stop.
    testing::writeFile(temp / "thumbnails", "a file where the folder should be");
    GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4));
    const Error error = writeThumbnailFile(temp / "thumbnails/normal/x.png", picture.get(),
                                           ThumbnailFacts{"file:///x", 1, 1, "", std::nullopt});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("cannot create"), std::string::npos) << *error;
}

// For a server whose events do not matter to the test; the replies over HTTP are what is checked.
class NullSink : public EventSink {
  public:
    void emit(const std::string&, const nlohmann::json&) override {}
};

TEST_F(ClipPicturesTest, PictureRouteServesOnlyCurrentPicturesOfClipsInTheFolder) {
    makeClip(pathOf("in/a b.mp4"));
    testing::writeFile(temp / "secret.mp4", "outside");
    const int port = testing::freePort();
    // Saved before the server starts, which is given the port only through the config.
    ASSERT_FALSE(config.saveServerPort(port));
    // Shared with the callback, so the promise lives as long as the detached thread may need it,
    // even if the test has given up waiting.
    auto listening = std::make_shared<std::promise<void>>();
    // Static because the server's thread is not joined and goes on using the sink after the test
    // body has ended.
    static NullSink sink;
    std::thread([this, listening] {
        runVideoServer(config, sink, stdout, [listening] { listening->set_value(); });
    }).detach();
    // Requests sent before the server listens would be refused, so the test waits for its
    // callback, at most 5 s.
    ASSERT_EQ(listening->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

    HttpClient client(port);
    const std::string origin = kInterfaceOrigin;
    const std::vector<std::pair<std::string, std::string>> fromPage = {{"Origin", origin}};
    // The route only serves what is there: asking it does not start the making of a picture, which
    // takes the request further down.
    EXPECT_EQ(client.send("GET", "/thumb/in/a%20b.mp4", fromPage).status, 404) << "not made yet";
    EXPECT_EQ(client.send("GET", "/thumb/in/a%20b.mp4", fromPage).body, "picture not ready\n");
    const nlohmann::json made = askAndWait("in/a b.mp4");
    ASSERT_EQ(made["state"], "ready");
    const std::string url = made["url"];
    // Drops the scheme and the host; what remains is the path with its query, as an HTTP request
    // line needs it.
    const std::string target = url.substr(url.find("/thumb/"));

    struct Case {
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
        std::string body;  // "=PNG" is the picture file itself
    };
    // The origin is checked before the file is looked up: a missing clip asked for without one
    // gives 403, not 404, and so does not tell which clips exist. The match is exact, so a
    // trailing slash is enough to be refused. An escaped slash is decoded before the path is
    // checked, so "..%2F" does not lead out of the folder.
    const std::vector<Case> cases = {
        {target, fromPage, 200, "=PNG"},
        {"/thumb/in/a%20b.mp4", fromPage, 200, "=PNG"},
        {"/thumb/in/a%20b.mp4?size=large", fromPage, 404, "picture not ready\n"},
        {"/thumb/in/a%20b.mp4?size=huge", fromPage, 400, "invalid size\n"},
        {"/thumb/in/a%20b.mp4", {{"Origin", "http://example.com"}}, 403, "forbidden\n"},
        // Any page's plain <img> or script sends no Origin: not ours.
        {"/thumb/in/a%20b.mp4", {}, 403, "forbidden\n"},
        {target, {}, 403, "forbidden\n"},
        {"/thumb/missing.mp4", {}, 403, "forbidden\n"},
        {"/thumb/in/a%20b.mp4", {{"Origin", "null"}}, 403, "forbidden\n"},
        {"/thumb/in/a%20b.mp4", {{"Origin", origin + "/"}}, 403, "forbidden\n"},
        {"/thumb/..%2Fsecret.mp4", fromPage, 400, "invalid path\n"},
        {"/thumb/in%2F..%2F..%2Fsecret.mp4", fromPage, 400, "invalid path\n"},
        {"/thumb/", fromPage, 400, "missing file name\n"},
        {"/thumb/missing.mp4", fromPage, 404, "file not found\n"},
        {"/thumb/in", fromPage, 404, "file not found\n"},
    };
    const std::string png = testing::readFile(thumbnailOf("in/a b.mp4"));
    for (const Case& c : cases) {
        const auto reply = client.send("GET", c.target, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_EQ(reply.body, c.body == "=PNG" ? png : c.body) << c.target;
        // Sent with refusals too; without it the browser would keep the status and the text from
        // the page.
        EXPECT_EQ(reply.header("access-control-allow-origin"), origin) << c.target;
        if (c.status == 200) {
            EXPECT_EQ(reply.header("content-type"), "image/png");
        }
    }
    // The right Origin is not enough: a request that names another host is refused as well, even
    // when it reaches this port.
    const std::string otherHost = "evil.example:" + std::to_string(port);
    EXPECT_EQ(client.send("GET", target, fromPage, &otherHost).status, 403);

    // A changed clip's old picture is not served.
    struct utimbuf later {
        mtimeOf(pathOf("in/a b.mp4")) + 10, mtimeOf(pathOf("in/a b.mp4")) + 10
    };
    utime(pathOf("in/a b.mp4").c_str(), &later);
    // The picture file is still in the cache, but the time in its keys is now 10 s behind the
    // clip's, so it counts as not made.
    EXPECT_EQ(client.send("GET", "/thumb/in/a%20b.mp4", fromPage).status, 404);
}

}  // namespace
}  // namespace tessel
