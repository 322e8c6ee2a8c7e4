// Clip pictures against hostile files and caches: a file whose decoding
// crashes or blows up, planted cache entries, cache folders others may
// change, a read-only cache, leftovers of a killed write, and a quick stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "media/pictures/frame_grabber.h"
#include "media/pictures/frame_wire.h"
#include "media/pictures/isolated_frame_grabber.h"
#include "media/serving/interface_origin.h"
#include "media/serving/video_server.h"
#include "tests/media/http_client.h"
#include "tests/pictures/picture_fixture.h"
#include "tests/pictures/png_text.h"

namespace tessel {
namespace {

using testing::ClipPicturesTest;
using testing::HttpClient;
using testing::makeClip;
using testing::mtimeOf;
using testing::octalMode;
using testing::readFile;
using testing::readPngText;
using testing::TempDir;
using testing::writeFile;
using namespace std::chrono_literals;

// Long enough for a busy machine, short of "for good".
constexpr auto kBounded = 20s;

// Runs `body` on a thread of its own; false when it has not returned in time
// (the thread is then left behind).
bool finishesInTime(std::function<void()> body, std::chrono::seconds limit = kBounded) {
    // Both the thread and this function hold the promise, so a body that returns after the limit
    // still sets the value on a live object. With a promise owned by this stack frame it would
    // write to memory already gone.
    auto done = std::make_shared<std::promise<void>>();
    std::thread([body = std::move(body), done] {
        body();
        done->set_value();
    }).detach();
    // A future taken from a promise does not block when it is destroyed, unlike one from
    // std::async, so after the limit this returns even while the body hangs.
    return done->get_future().wait_for(limit) == std::future_status::ready;
}

// A PNG of any size that is tiny on disk, with the given tEXt keys.
void writeHugePng(const std::string& path, int width, int height,
                  const std::vector<std::string>& keys = {}) {
    // Cache folders such as normal may not exist yet when a picture is planted, so the parents are
    // made here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The shell splits the command at blanks, so paths and keys stand between single quotes and
    // must not contain one themselves.
    std::string command = "python3 '" TESSEL_SOURCE_DIR "/tests/pictures/write_huge_png.py' '" +
                          path + "' " + std::to_string(width) + " " + std::to_string(height);
    for (const std::string& key : keys) command += " '" + key + "'";
    // A failed ASSERT leaves this helper alone, which must return void for it; the calling test
    // carries on with the failure noted.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Linux gives ru_maxrss in KiB as the highest value so far. It does not fall again, so tests
// compare a reading before and after a step. RUSAGE_SELF covers all threads of this process, a
// server started here included, but not child processes.
long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Drops the server's events, since the tests that use the route look at its HTTP replies.
class NullSink : public EventSink {
  public:
    void emit(const std::string&, const nlohmann::json&) override {}
};

// A clip server for the picture route, on a free port of its own.
int startServer(Config& config) {
    // The server is handed the config and not a port, so the port has to be saved there before the
    // thread starts.
    const int port = testing::freePort();
    EXPECT_FALSE(config.saveServerPort(port));
    auto listening = std::make_shared<std::promise<void>>();
    // Static because the detached server thread keeps using the sink after this function has
    // returned.
    static NullSink sink;
    std::thread([&config, listening] {
        runVideoServer(config, sink, stdout, [listening] { listening->set_value(); });
    }).detach();
    // Waiting for the callback lets callers send a request straight away. The five seconds keep a
    // server that does not come up from hanging the whole run.
    EXPECT_EQ(listening->get_future().wait_for(5s), std::future_status::ready);
    return port;
}

// The Origin header of the interface's own page. The picture requests below carry it, so that
// their status turns on the picture and not on a missing or foreign origin.
const std::vector<std::pair<std::string, std::string>> kFromPage = {{"Origin", kInterfaceOrigin}};

// The grabber is first called directly, in this process, where its memory use can be measured.
// Then the same file goes through the background work, which has to answer, write a failure record
// and answer the next request from what it knows.
TEST_F(ClipPicturesTest, HugePictureNamedAsAClipIsRefusedFromItsSizeAndRecorded) {
    // 27000 x 27000 pixels in 2 MB: 2.2 GB once decoded.
    writeHugePng(pathOf("poster.mp4"), 27000, 27000);
    // The PNG is written by a child process before this reading, so the growth measured afterwards
    // belongs to the grab.
    const long before = peakMemoryKiB();
    auto direct = grabClipFrame(pathOf("poster.mp4"), 128);
    ASSERT_FALSE(direct);
    EXPECT_EQ(*direct.error, "the picture is too large");
    // The bound is 200 MiB. Decoding to RGB would take 27000 * 27000 * 3 = 2,187,000,000 bytes,
    // about ten times as much, so even a partly decoded picture of any size would show.
    EXPECT_LT(peakMemoryKiB() - before, 200 * 1024) << "nothing was decoded";

    EXPECT_EQ(askAndWait("poster.mp4")["state"], "failed");
    const auto record =
        readPngText(failRecordPathFor(root(), fileUriForPath(pathOf("poster.mp4"))));
    ASSERT_TRUE(record.complete) << "the failure is recorded";
    EXPECT_EQ(record.text.at("Thumb::URI"), fileUriForPath(pathOf("poster.mp4")));
    // An answer of "pending" would mean that the work had been queued a second time.
    EXPECT_EQ(ask("poster.mp4").state, "failed") << "and not tried again";
}

// An answer is a header line, "frame width height seconds" or "error message", and after a frame
// header exactly width * height * 3 bytes of RGB. The answer comes from another process, so its
// numbers are checked before a picture is built from them.
TEST(FrameAnswer, OnlyAPictureWithinItsSquareIsTaken) {
    const std::string pixels(128 * 96 * 3, '\x7f');
    struct Case {
        std::string answer;
        std::string error;  // empty: taken
    };
    // The pixels are 128 * 96 * 3 = 36864 bytes. One byte more or less is refused, as is a side of
    // 129 against the square of 128, even though 96 would fit. A dash stands for an unknown length
    // and is taken, while nan and -4 are refused although the pixels match. The last answer has no
    // line end and so no header.
    const std::vector<Case> cases = {
        {"frame 128 96 3.5\n" + pixels, ""},
        {"frame 128 96 -\n" + pixels, ""},
        {"error the file holds no picture\n", "the file holds no picture"},
        {"frame 128 96 3\n" + pixels + "x", "the picture maker gave a wrong size"},
        {"frame 128 96 3\n" + pixels.substr(1), "the picture maker gave a wrong size"},
        {"frame 129 96 3\n" + pixels, "the picture maker gave a wrong size"},
        {"frame 30000 30000 3\n", "the picture maker gave a wrong size"},
        {"frame -1 96 3\n", "the picture maker gave a wrong size"},
        {"frame 128 96 nan\n" + pixels, "the picture maker gave a wrong length"},
        {"frame 128 96 -4\n" + pixels, "the picture maker gave a wrong length"},
        {"", "the picture maker gave no answer"},
        {std::string(300, 'f'), "the picture maker gave no answer"},
    };
    for (const Case& c : cases) {
        const auto frame = decodeFrameAnswer(c.answer, 128);
        // No error reads as the empty string the table uses for a picture that is taken. The
        // message shows 30 characters, which keeps thousands of pixel bytes out of the log.
        EXPECT_EQ(frame.error.value_or(""), c.error) << c.answer.substr(0, 30);
        if (frame) {
            EXPECT_EQ(gdk_pixbuf_get_width(frame.value.picture.get()), 128);
            // The first byte being 0x7f shows that the pixels start right after the header's line
            // end.
            EXPECT_EQ(gdk_pixbuf_get_pixels(frame.value.picture.get())[0], 0x7f);
        }
    }
}

// The picture-making child replaced by scripts that misbehave as a decoder may.
class MisbehavingChildTest : public ClipPicturesTest {
  protected:
    // The base SetUp already calls this when it builds ClipPictures, before any script exists. The
    // path is therefore fixed and the file is written later by childDoes.
    std::string helper() const override { return temp / "child.sh"; }
    // Two seconds end the stalling script long before its sleep of 600 seconds would.
    FrameLimits limits() const override { return {2s, 512}; }
    void SetUp() override {
        // The base comes first because it sets up the cache, the settings and the clip folder. The
        // clip made next is a sound one, so a failure comes from the script and not from the file.
        ClipPicturesTest::SetUp();
        makeClip(pathOf("a.mp4"));
    }
    // The script's first act is to write its process id, by which tests later ask whether it still
    // runs. A command started with exec keeps that id, so the check also covers the sleep or cat
    // that replaces the shell.
    void childDoes(const std::string& script) {
        writeFile(helper(), "#!/bin/sh\necho $$ >'" + (temp / "child.pid") + "'\n" + script + "\n");
        // The script is started as a program through its #! line, which needs the execute bit.
        chmod(helper().c_str(), 0755);
    }
    std::string failRecord() { return failRecordPathFor(root(), fileUriForPath(pathOf("a.mp4"))); }
};

// Crash, stall, error exit and senseless output must all end alike: one failed answer, a complete
// failure record, no second try and no child left running.
TEST_F(MisbehavingChildTest, ItsDeathOrStallIsRecordedAgainstTheFile) {
    struct Case {
        std::string name;
        std::string script;
    };
    const std::vector<Case> cases = {
        {"crash", "kill -SEGV $$"},
        {"abort", "kill -ABRT $$"},
        {"stall", "exec sleep 600"},
        {"error status", "exit 3"},
        {"absurd picture", "printf 'frame 30000 30000 1\\n'; head -c 5000000 /dev/zero"},
        {"endless talk", "exec cat /dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure record left by the case before would answer "failed" without the script being
        // run.
        std::filesystem::remove_all(root());
        // Failures are also remembered in memory, so emptying the cache is not enough and each
        // case gets a new object.
        pictures = std::make_unique<ClipPictures>(config, events, usableThumbnailRoot, 1, helper(),
                                                  limits());
        childDoes(c.script);
        const std::string name = "a.mp4";
        // The event log lives through all cases and the clip keeps its id. With two events logged
        // earlier, waitFor skips two and returns the third, not an old "failed".
        const size_t before = events.countFor(idOf(name));
        ASSERT_EQ(ask(name).state, "pending");
        EXPECT_EQ(events.waitFor(idOf(name), before)["state"], "failed");
        ASSERT_TRUE(readPngText(failRecord()).complete);
        EXPECT_EQ(ask(name).state, "failed") << "not tried again";
        const pid_t child = std::stoi(readFile(temp / "child.pid"));
        // Signal 0 sends nothing and just asks whether the process exists. A zombie still counts
        // as existing, so this also shows that the child was waited for.
        EXPECT_NE(kill(child, 0), 0) << "the child is gone";
        // Stopped here because the next case replaces the object. After the last case TearDown
        // stops it once more, so stop has to bear a second call.
        pictures->stop();
    }
}

// A stored picture without a length is ready at once, and a background pass then looks for the
// length. When that pass crashes, the picture must stay usable and the pass must not be repeated.
TEST_F(MisbehavingChildTest, LengthPassWhoseChildCrashesIsRecordedToo) {
    childDoes("kill -SEGV $$");
    // Another program's picture, without the clip's length.
    writeHugePng(thumbnailOf("a.mp4"), 4, 3,
                 {"Thumb::URI=" + fileUriForPath(pathOf("a.mp4")),
                  "Thumb::MTime=" + std::to_string(mtimeOf(pathOf("a.mp4")))});
    const int64_t id = idOf("a.mp4");
    EXPECT_EQ(ask("a.mp4").state, "ready");
    const nlohmann::json answer = events.waitFor(id);
    EXPECT_EQ(answer["state"], "ready");
    // The event still comes when the length could not be found; null tells the page that it is
    // unknown.
    EXPECT_TRUE(answer["duration"].is_null());
    EXPECT_TRUE(readPngText(failRecord()).complete);
    EXPECT_EQ(ask("a.mp4").state, "ready");
    // Gives an unwanted second pass time to report before the events are counted.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(events.countFor(id), 1u) << "no second pass";
}

TEST_F(MisbehavingChildTest, AChildThatCannotStartIsNoFaultOfTheFile) {
    // No script written: the child cannot start.
    EXPECT_EQ(askAndWait("a.mp4")["state"], "failed");
    // A record holds a failure against the file and stops further tries, so it would be wrong when
    // the program that makes pictures is what failed.
    EXPECT_FALSE(std::filesystem::exists(failRecord()));
}

TEST_F(MisbehavingChildTest, StopKillsTheChildAtOnceAndRecordsNothing) {
    childDoes("exec sleep 600");
    // The limit is raised from 2 to 600 seconds, so that within this test nothing but stop can end
    // the child.
    pictures = std::make_unique<ClipPictures>(config, events, usableThumbnailRoot, 1, helper(),
                                              FrameLimits{600s, 512});
    ASSERT_EQ(ask("a.mp4").state, "pending");
    const auto started = std::chrono::steady_clock::now();
    // The shell creates the file before echo writes to it, so for a moment it exists but is empty.
    // Waiting for the line end makes sure that stoi gets the whole number.
    while (!std::filesystem::exists(temp / "child.pid") ||
           readFile(temp / "child.pid").find('\n') == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now() - started, kBounded);
        std::this_thread::sleep_for(10ms);
    }
    const pid_t child = std::stoi(readFile(temp / "child.pid"));
    // Without this check, a child that had died by itself would pass for one killed by stop.
    ASSERT_EQ(kill(child, 0), 0) << "the child runs";

    // Waiting for the child to finish would take up to 600 seconds, far past the 20 allowed here.
    EXPECT_TRUE(finishesInTime([this] { pictures->stop(); })) << "stop waits on the child";
    EXPECT_NE(kill(child, 0), 0) << "the child is gone";
    EXPECT_FALSE(std::filesystem::exists(failRecord())) << "a kill of ours is not the file's fault";
    EXPECT_EQ(events.countFor(idOf("a.mp4")), 0u);
}

// Opening a FIFO for reading blocks until someone opens it for writing. Code that simply opened
// the cache entry would hang for good, so both the request and the route run under a time limit.
TEST_F(ClipPicturesTest, FifoAtACacheEntryHangsNeitherRequestsNorTheRoute) {
    makeClip(pathOf("a.mp4"));
    const int port = startServer(config);
    std::filesystem::create_directories(root() + "/normal");
    std::filesystem::create_directories(failRecordFolder(root()));
    ASSERT_EQ(mkfifo(thumbnailOf("a.mp4").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(failRecordPathFor(root(), fileUriForPath(pathOf("a.mp4"))).c_str(), 0600), 0);

    // Shared with threads that may outlive this test when they hang.
    auto state = std::make_shared<std::string>();
    auto status = std::make_shared<unsigned>(0);
    // The pointer and the id are taken out here so that the lambda copies them and not the
    // fixture. idOf may also add to its map, which belongs on the test's own thread.
    ClipPictures* asked = pictures.get();
    const int64_t id = idOf("a.mp4");
    EXPECT_TRUE(
        finishesInTime([=] { *state = asked->request(id, "a.mp4", "normal").value.state; }));
    EXPECT_TRUE(finishesInTime(
        [=] { *status = HttpClient(port).send("GET", "/thumb/a.mp4", kFromPage).status; }));
    EXPECT_EQ(*status, 404u);
    // Let whatever still waits on the FIFOs go before they are removed.
    for (const std::string& fifo :
         {thumbnailOf("a.mp4"), failRecordPathFor(root(), fileUriForPath(pathOf("a.mp4")))}) {
        // A non-blocking open for writing succeeds when a reader has the FIFO open and frees that
        // reader. With no reader it fails, so the descriptor is checked before it is closed.
        const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) close(unblock);
    }
    ASSERT_EQ(*state, "pending") << "a FIFO is no picture";
    EXPECT_EQ(events.waitFor(idOf("a.mp4"))["state"], "ready") << "made over it";
}

TEST_F(ClipPicturesTest, PlantedHugePictureIsRefusedWithoutDecoding) {
    makeClip(pathOf("a.mp4"));
    const int port = startServer(config);
    // A valid 30000 x 30000 PNG with every key right for the clip.
    const std::string uri = fileUriForPath(pathOf("a.mp4"));
    writeHugePng(thumbnailOf("a.mp4"), 30000, 30000,
                 {"Thumb::URI=" + uri, "Thumb::MTime=" + std::to_string(mtimeOf(pathOf("a.mp4")))});
    // The server runs as a thread of this process, so this measure covers the route as well as the
    // two direct calls. Decoded as RGB, the picture would take 30000 * 30000 * 3 bytes, 2.7 GB.
    const long before = peakMemoryKiB();
    EXPECT_FALSE(readThumbnailKeys(thumbnailOf("a.mp4")));
    EXPECT_EQ(HttpClient(port).send("GET", "/thumb/a.mp4", kFromPage).status, 404);
    EXPECT_NE(ask("a.mp4").state, "ready");
    EXPECT_LT(peakMemoryKiB() - before, 200 * 1024) << "nothing was decoded";
    // The same keys on a picture of a sane size are taken.
    writeHugePng(thumbnailOf("a.mp4"), 256, 144,
                 {"Thumb::URI=" + uri, "Thumb::MTime=" + std::to_string(mtimeOf(pathOf("a.mp4")))});
    // Shows that the refusals above came from the size and not from a mistake in the planted keys.
    EXPECT_TRUE(readThumbnailKeys(thumbnailOf("a.mp4")));
}

// Every case spoils one folder of the shared cache by its mode or its owner and expects the work
// to move to the private cache. It has to run as root, since other users may not give folders to
// the owners in the table.
TEST_F(ClipPicturesTest, CacheFoldersOthersMayChangeAreNotUsed) {
    makeClip(pathOf("a.mp4"));
    const int port = startServer(config);
    const std::string privateRoot = temp / "cache/tesselview/thumbnails";
    ASSERT_EQ(privateThumbnailRoot(), privateRoot);
    struct Case {
        std::string name;
        std::string folder;  // below the shared root
        mode_t mode;
        uid_t owner;
    };
    const uid_t nobody = 65534;
    const std::vector<Case> cases = {
        {"world-writable root", "", 0777, 0},
        {"group-writable root", "", 0770, 0},
        {"root of another user", "", 0700, nobody},
        {"world-writable picture folder", "/normal", 0777, 0},
        {"failure folder of another user", "/fail", 0700, nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The private cache goes too, so a picture found there later was made in this case.
        std::filesystem::remove_all(temp / "cache");
        // A picture planted in the shared cache, with the clip's keys.
        const std::string planted = thumbnailOf("a.mp4");
        writeHugePng(planted, 4, 4,
                     {"Thumb::URI=" + fileUriForPath(pathOf("a.mp4")),
                      "Thumb::MTime=" + std::to_string(mtimeOf(pathOf("a.mp4")))});
        std::filesystem::create_directories(root() + "/fail");
        // All three folders start out correct whatever the umask, which leaves the case's own
        // change as the single thing wrong.
        for (const std::string& folder : {root(), root() + "/normal", root() + "/fail"}) {
            chmod(folder.c_str(), 0700);
        }
        ASSERT_EQ(chmod((root() + c.folder).c_str(), c.mode), 0);
        ASSERT_EQ(chown((root() + c.folder).c_str(), c.owner, c.owner), 0);
        const std::string plantedBytes = readFile(planted);

        ids.clear();
        const nlohmann::json answer = askAndWait("a.mp4");
        ASSERT_EQ(answer["state"], "ready");
        EXPECT_EQ(readFile(planted), plantedBytes) << "the shared cache is left alone";
        const std::string made =
            thumbnailPathFor(privateRoot, ThumbnailSize::Normal, fileUriForPath(pathOf("a.mp4")));
        ASSERT_TRUE(readPngText(made).complete) << "made in the private cache";
        // The planted picture is 4 wide, so a width of 128 shows one made from the clip and not a
        // copy.
        EXPECT_EQ(readPngText(made).width, 128);
        EXPECT_EQ(octalMode(temp / "cache/tesselview"), "700");
        EXPECT_EQ(octalMode(privateRoot), "700");
        const auto reply = HttpClient(port).send("GET", "/thumb/a.mp4", kFromPage);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, readFile(made)) << "served from the private cache";
    }
    // A private cache that others may change is not used either.
    ASSERT_EQ(chmod(privateRoot.c_str(), 0777), 0);
    // The shared cache is still spoiled by the last case, so with the private one open to others
    // no folder is left and the path is empty.
    EXPECT_EQ(usableThumbnailRoot(), "");
}

TEST_F(ClipPicturesTest, ReadOnlyCacheDoesNotMakeTheSamePictureTwice) {
    makeClip(pathOf("a.mp4"));
    writeFile(pathOf("broken.mp4"), std::string(5000, 'x'));
    // Neither pictures nor failure records can be written; the cache is
    // taken as it is (as a read-only one would be).
    writeFile(root() + "/normal", "a file where the folder should be");
    writeFile(root() + "/fail", "a file where the folder should be");
    pictures = std::make_unique<ClipPictures>(config, events, thumbnailRoot, 1);
    for (const std::string name : {"a.mp4", "broken.mp4"}) {
        SCOPED_TRACE(name);
        const nlohmann::json first = askAndWait(name);
        EXPECT_EQ(first["state"], "failed");
        const ClipPicture again = ask(name);
        EXPECT_EQ(again.state, "failed") << "remembered, not made again";
        if (name == std::string("a.mp4")) {
            // The clip itself was read and just the storing failed, so its length of 3 seconds,
            // makeClip's default, is still known.
            EXPECT_EQ(again.durationSeconds, 3);
        }
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(events.countFor(idOf(name)), 1u);
    }
}

// A leftover is known by its whole name, 32 hex digits, ".png." and six more characters, together
// with its age. Each case that stays breaks one of these conditions.
TEST_F(ClipPicturesTest, TemporaryFilesOfAKilledWriteAreRemovedWhenOld) {
    makeClip(pathOf("a.mp4"));
    const std::string normal = root() + "/normal/";
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string path;
        bool old;
        bool stays;
    };
    const std::vector<Case> cases = {
        {normal + md5 + ".png.Ab12Cd", true, false},
        {root() + "/large/" + md5 + ".png.XYZ789", true, false},
        {failRecordFolder(root()) + "/" + md5 + ".png.q1w2e3", true, false},
        {normal + md5 + ".png.Fresh1", false, true},  // another instance may be writing it
        {normal + "notes.png.Ab12Cd", true, true},
        {normal + md5 + ".png", true, true},
        {normal + md5 + ".png.Ab12Cd.keep", true, true},
    };
    for (const Case& c : cases) {
        writeFile(c.path, "half a picture");
        if (c.old) {
            const time_t anHourAgo = time(nullptr) - 3600;
            const utimbuf times{anHourAgo, anHourAgo};
            utime(c.path.c_str(), &times);
        }
    }
    // Asking for one normal picture must clean the large and failure folders as well. The files
    // are checked right after the answer, so the cleaning has to be done before it is sent.
    ASSERT_EQ(askAndWait("a.mp4")["state"], "ready");
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(c.path), c.stays) << c.path;
}

// ClipPicturesTest uses this same path for real decoding. A missing helper would show there as
// failed pictures, and here its cause is plain.
TEST(FrameHelper, IsFoundBesideTheProgramInTheBuildTree) {
    const std::string helper = frameHelperPath();
    EXPECT_EQ(std::filesystem::path(helper).filename(), "tesselview-thumbnailer");
    EXPECT_EQ(access(helper.c_str(), X_OK), 0) << helper;
}

}  // namespace
}  // namespace tessel
