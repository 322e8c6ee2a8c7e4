// Clips moved to the desktop's Trash and back, with real files and GIO's own
// Trash in a home folder made for the test (on the same file system as the
// clips, so that GIO picks the home Trash).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/service/clip_trash_moves.h"
#include "media/trash/clip_trash.h"
#include "store/trashed_clips.h"
#include "tests/service/service_fixture.h"
#include "tests/support/process.h"

namespace tessel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// GLib reads HOME and XDG_DATA_HOME once: they are set before any test runs.
class TestHome : public ::testing::Environment {
  public:
    // GoogleTest calls this before the first test's own SetUp. A child started by
    // moveAndKillPartWay inherits both variables through fork and exec, so the early return leaves
    // it on the parent's Trash. Setting them again there would send its files to another folder,
    // and the parent's count would never grow.
    void SetUp() override {
        // A child of a test below moves into its parent's Trash.
        if (::getenv("TESSEL_TRASH_CHILD_FOLDER")) return;
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    }
    TempDir home;
};
// Registered while statics are initialised, so it is known before the tests start. GoogleTest owns
// the object and deletes it: never delete it here.
TestHome* const testHome = static_cast<TestHome*>(::testing::AddGlobalTestEnvironment(new TestHome));

// Built from testHome and not from the environment, so it names the real Trash only in a process
// where TestHome::SetUp set the variables. The killed child must not use it.
const fs::path trashFiles() { return fs::path(testHome->home / "data") / "Trash" / "files"; }

// A folder that does not exist gives an error code and no entries, so it reads as an empty list: a
// Trash never made and one emptied look alike to the tests. The names are sorted because directory
// order is unspecified.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Three clips on disk and in the library, one of them in a subfolder. The tests pick them by
// place: clips[0] is a.mp4, clips[1] is sub/b.mkv and clips[2] is c.webm.
class TrashOperations : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        folder = dir / "clips";
        ok("SaveAppVideoPath", {folder});
        for (const char* name : {"a.mp4", "sub/b.mkv", "c.webm"}) {
            writeFile(folder + "/" + name, std::string("clip ") + name);
            // The size is read before the push, so the second argument runs 1, 2, 3.
            clips.push_back(addClip(name, static_cast<int64_t>(clips.size()) + 1));
        }
    }
    // The tests of this process share one Trash. An a.mp4 left in it would force the next test's
    // a.mp4 under another name and upset the exact lists compared below.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(fs::path(testHome->home / "data") / "Trash", ignored);
    }

    bool inFolder(const std::string& name) { return fs::exists(folder + "/" + name); }
    // Sorted by id so that the result can be compared directly with `clips`, which was filled in
    // the order of insertion.
    std::vector<int64_t> playable() {
        std::vector<int64_t> out;
        library->query("SELECT id FROM videos WHERE can_play = 1 ORDER BY id", {},
                       [&](const Statement& row) -> Error {
                           out.push_back(row.columnInt(0));
                           return std::nullopt;
                       });
        return out;
    }

    std::string folder;
    std::vector<int64_t> clips;
};

TEST_F(TrashOperations, FilesGoToTheTrashRowsStayUnplayableAndComeBack) {
    // The outer braces list the arguments of the call, the inner ones are its single argument, an
    // array of ids.
    EXPECT_EQ(ok("MoveVideosToTrash", {{clips[0], clips[1]}}), json({clips[0], clips[1]}));
    EXPECT_FALSE(inFolder("a.mp4"));
    EXPECT_FALSE(inFolder("sub/b.mkv"));
    // The Trash keeps its files in one flat folder, so "sub/" is gone from the name. The way back
    // is known only from the .trashinfo and the library's own record.
    EXPECT_EQ(namesIn(trashFiles()), (std::vector<std::string>{"a.mp4", "b.mkv"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 3);
    EXPECT_EQ(playable(), std::vector<int64_t>{clips[2]});
    // The file manager's view: the .trashinfo names where the file was.
    std::ifstream info(fs::path(testHome->home / "data") / "Trash" / "info" / "b.mkv.trashinfo");
    std::stringstream text;
    text << info.rdbuf();
    // The Trash format percent-encodes Path. Comparing with the plain path works as long as the
    // test folder's name has no character that needs encoding.
    EXPECT_NE(text.str().find("Path=" + folder + "/sub/b.mkv"), std::string::npos) << text.str();

    // An empty answer means that each file came back. When one stays behind, the answer is the
    // Trash folder, as a later test shows.
    EXPECT_EQ(ok("RestoreVideosFromTrash", {{clips[0], clips[1]}}), "");
    EXPECT_TRUE(inFolder("a.mp4"));
    EXPECT_TRUE(inFolder("sub/b.mkv"));
    EXPECT_EQ(namesIn(trashFiles()), std::vector<std::string>{});
    // The info file has to go along with its file, or the file manager's Trash keeps a stray
    // entry.
    EXPECT_EQ(namesIn(trashFiles().parent_path() / "info"), std::vector<std::string>{});
    EXPECT_EQ(playable(), clips);
}

TEST_F(TrashOperations, ASecondFileOfTheSameNameIsFoundAndRestoredToItsOwnPlace) {
    ok("MoveVideosToTrash", {{clips[0]}});
    writeFile(folder + "/a.mp4", "another a");
    const int64_t again = clips[0];
    // Together with the next statement this makes the row look like a clip that was never trashed.
    // The first a.mp4 stays in the Trash with no record, and the second move starts afresh.
    sql("UPDATE videos SET can_play = 1 WHERE id = ?", {again});
    sql("DELETE FROM trashed_clips");
    ok("MoveVideosToTrash", {{again}});
    // Both files came from the same path, so the second one lies there under a changed name.
    // Neither the name nor the path tells which belongs to the clip; the text read below does.
    EXPECT_EQ(namesIn(trashFiles()).size(), 2u);
    EXPECT_EQ(ok("RestoreVideosFromTrash", {{again}}), "");
    std::ifstream restored(folder + "/a.mp4");
    std::string text((std::istreambuf_iterator<char>(restored)), {});
    EXPECT_EQ(text, "another a");
}

// A file trashed earlier from the same path, its .trashinfo written later
// (another machine's clock, a copy), is not taken for the clip's file.
TEST_F(TrashOperations, AnEarlierFileOfTheSamePathWithALaterInfoIsLeftAlone) {
    // The Trash is laid out by hand, with both its folders, before GIO uses it. As "a.mp4" is then
    // taken, the clip's file has to go in under another name.
    const fs::path trash = trashFiles().parent_path();
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    writeFile((trash / "files" / "a.mp4").string(), "an earlier a");
    writeFile((trash / "info" / "a.mp4.trashinfo").string(),
              "[Trash Info]\nPath=" + folder + "/a.mp4\nDeletionDate=2026-01-01T10:00:00\n");
    // A day ahead, so this info stays newer than the one written for the clip. A restore that
    // chose the newest info with a matching Path would bring back "an earlier a".
    fs::last_write_time(trash / "info" / "a.mp4.trashinfo",
                        fs::file_time_type::clock::now() + std::chrono::hours(24));

    ok("MoveVideosToTrash", {{clips[0]}});
    EXPECT_EQ(ok("RestoreVideosFromTrash", {{clips[0]}}), "");
    std::ifstream restored(folder + "/a.mp4");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(restored)), {}), "clip a.mp4");
    // The one name left is the file planted above; the clip's own file went back to its folder.
    EXPECT_EQ(namesIn(trash / "files"), std::vector<std::string>{"a.mp4"});
}

TEST_F(TrashOperations, AFileThatCannotGoChangesNothingAndSaysSo) {
    // The row still says playable while the file is gone, so the second move of the request fails
    // when the first clip could already have been moved.
    fs::remove(folder + "/c.webm");
    const Reply reply = call("MoveVideosToTrash", {{clips[0], clips[2]}});
    ASSERT_TRUE(reply.error);
    EXPECT_NE(reply.error->find("cannot move " + folder + "/c.webm to the Trash"), std::string::npos)
        << *reply.error;
    EXPECT_TRUE(inFolder("a.mp4"));
    EXPECT_EQ(namesIn(trashFiles()), std::vector<std::string>{});
    // The whole list is still playable, even c.webm with its missing file: a failed request leaves
    // the rows as they were.
    EXPECT_EQ(playable(), clips);
}

TEST_F(TrashOperations, WhenAFileCannotComeBackTheAnswerSaysWhereItIs) {
    ok("MoveVideosToTrash", {{clips[0], clips[2]}});
    // Takes the place a.mp4 would return to. The restore must neither overwrite this file nor give
    // up on c.webm, so unlike a move it can succeed in part.
    writeFile(folder + "/a.mp4", "a new file in the way");
    EXPECT_EQ(ok("RestoreVideosFromTrash", {{clips[0], clips[2]}}), trashFiles().string());
    EXPECT_TRUE(inFolder("c.webm"));
    EXPECT_EQ(namesIn(trashFiles()), std::vector<std::string>{"a.mp4"});
    // clips[1] was never moved and clips[2] came back. clips[0] stays unplayable because its file
    // is still in the Trash.
    EXPECT_EQ(playable(), (std::vector<int64_t>{clips[1], clips[2]}));
}

// As another user, a clip in a folder that user may not write to cannot
// go: the clip moved before it comes back, and the library is untouched.
TEST(TrashAsAnotherUser, AFileInAReadOnlyFolderChangesNothing) {
    // Root may write to a folder whatever its permission bits say, so the locked folder would stop
    // nothing. Run as root, the test starts itself again as another user and judges that run
    // instead.
    if (::getuid() == 0) {
        TempDir copyFolder;
        const std::string copy = copyFolder / "trash_tests";
        // Copies the running test program out of the build folder, which the other user may not be
        // able to reach. The link /proc/self/exe leads to the program itself.
        fs::copy_file("/proc/self/exe", copy);
        fs::permissions(copy, fs::perms::all);
        const ProcessOutcome outcome = runProcess(
            asNobody({copy, "--gtest_filter=TrashAsAnotherUser.*"}), {{"PATH", "/usr/bin:/bin"}});
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardOutput << outcome.standardError;
        // A filter that matches no test also exits with 0, so the exit status alone would not show
        // that the test ran.
        EXPECT_NE(outcome.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos)
            << outcome.standardOutput;
        return;
    }
    TempDir dir;
    const std::string folder = dir / "clips";
    writeFile(folder + "/a.mp4", "a");
    writeFile(folder + "/locked/b.mp4", "b");
    // Read and execute let the file be found and examined, but moving it out changes the folder
    // and needs the write bit. The move of b.mp4 therefore fails only when it is tried.
    fs::permissions(folder + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    Library library(dir / "tessel.db");
    ASSERT_EQ(createTables(library), std::nullopt);
    // The table is new, so the two rows get the ids 1 and 2 used below. can_play is left to its
    // default, which the final count of 2 relies on.
    ASSERT_EQ(library.exec("INSERT INTO videos (file_path) VALUES ('a.mp4'), ('locked/b.mp4')"),
              std::nullopt);
    Config config;
    ASSERT_EQ(config.load(dir / "config.yaml").failure, Config::LoadFailure::None);
    ASSERT_EQ(config.saveVideoPath(folder), std::nullopt);
    FakeWindowFacilities windows;
    AppService service(config, library, windows, ServiceTasks{});

    const auto moved = service.MoveVideosToTrash({1, 2});
    ASSERT_TRUE(moved.error);
    EXPECT_NE(moved.error->find("locked/b.mp4"), std::string::npos) << *moved.error;
    EXPECT_TRUE(fs::exists(folder + "/a.mp4"));
    EXPECT_TRUE(fs::exists(folder + "/locked/b.mp4"));
    EXPECT_EQ(namesIn(trashFiles()), std::vector<std::string>{});
    int64_t playable = 0;
    library.query("SELECT COUNT(*) FROM videos WHERE can_play = 1", {}, [&](const Statement& row) -> Error {
        playable = row.columnInt(0);
        return std::nullopt;
    });
    EXPECT_EQ(playable, 2);
    // Without the write bit, a user other than root could not delete b.mp4 when the test folder is
    // cleared away.
    fs::permissions(folder + "/locked", fs::perms::owner_all);
}

// Moves noted by a run that was killed: a file already in the Trash is
// recorded, one not moved yet goes now, one gone since is passed over.
TEST_F(TrashOperations, NotedMovesAreFinishedWithWhatIsThere) {
    const std::vector<std::string> paths = {folder + "/a.mp4", folder + "/sub/b.mkv",
                                            folder + "/c.webm"};
    std::vector<PendingTrashMove> noted;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The identity is read while the file is still at its path. Device and inode stay the same
        // when a file is renamed within one file system, so they can still tell the file in the
        // Trash, where its name may differ.
        const auto identity = identityOf(paths[i]);
        ASSERT_TRUE(identity);
        noted.push_back({clips[i], paths[i], static_cast<int64_t>(identity->device),
                         static_cast<int64_t>(identity->inode)});
    }
    ASSERT_EQ(noteTrashMoves(*library, noted), std::nullopt);
    // Moved without the library being told, as when the run dies between the move and its record.
    // Of the other two, sub/b.mkv still waits in place and c.webm is deleted below.
    ASSERT_FALSE(moveToTrash(paths[0]).error);
    fs::remove(paths[2]);

    ASSERT_EQ(finishInterruptedTrashMoves(*library), std::nullopt);
    EXPECT_EQ(namesIn(trashFiles()), (std::vector<std::string>{"a.mp4", "b.mkv"}));
    // c.webm never reached the Trash, so its row is not marked as trashed.
    EXPECT_EQ(playable(), std::vector<int64_t>{clips[2]});
    // The notes are used up, so another start would find no move left to finish.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trash_moves"), 0);
    // a.mp4 can come back only if finishing also recorded the move made directly above.
    EXPECT_EQ(ok("RestoreVideosFromTrash", {{clips[0], clips[1]}}), "");
    EXPECT_TRUE(inFolder("a.mp4"));
    EXPECT_TRUE(inFolder("sub/b.mkv"));
}

// A move of many clips killed part-way: at the next start the move is
// finished, and every clip then comes back from the Trash with its data.
constexpr int kKilledClips = 1000;
// Both the child's folder and its sign: TestHome::SetUp looks for the same name, so the two
// strings must stay equal.
constexpr const char* kChildFolder = "TESSEL_TRASH_CHILD_FOLDER";

std::string killedClipName(int i) { return "clip " + std::to_string(i) + ".mp4"; }

// Run by the test below in a child process that it kills.
TEST(TrashMoveKilled, ChildMovesEveryClip) {
    // In an ordinary run the variable is unset and the test skips itself. The result of the move
    // is not looked at, since the process is meant to die during it.
    const char* dir = ::getenv(kChildFolder);
    if (!dir) GTEST_SKIP() << "run by TrashMoveKilled.EveryClipComesBackAfterTheNextStart";
    Library library(std::string(dir) + "/tessel.db");
    std::vector<int64_t> ids;
    for (int i = 1; i <= kKilledClips; ++i) ids.push_back(i);
    moveClipsToTrash(library, std::string(dir) + "/clips", ids);
}

// Uses the calls that report an error instead of throwing, because another process adds files
// while this one counts. A missing folder counts as 0.
size_t countIn(const fs::path& folder) {
    std::error_code error;
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        ++n;
    return n;
}

// Starts the child and kills it once some files, not all, lie in the Trash.
// Answers how many lay there when it died.
size_t moveAndKillPartWay(const std::string& dir) {
    // The child replaces itself with a fresh run of this same program, so it shares no open
    // library with the parent. It takes the lowest priority to give the parent time to catch it
    // part-way, and 127 is its exit status if the program cannot be started.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kChildFolder, dir.c_str(), 1);
        ::setpriority(PRIO_PROCESS, 0, 19);
        ::execl("/proc/self/exe", "trash_tests",
                "--gtest_filter=TrashMoveKilled.ChildMovesEveryClip", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits for 1000 / 10 = 100 files, looking again after each 200 microseconds.
    while (countIn(trashFiles()) < kKilledClips / 10) {
        // The child ended by itself and is reaped by this call, so it must not be killed or waited
        // for again. The caller judges from the count whether to retry.
        if (::waitpid(child, nullptr, WNOHANG) == child) return countIn(trashFiles());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Counted after the wait, when the child is surely gone and adds no more files.
    return countIn(trashFiles());
}

TEST(TrashMoveKilled, EveryClipComesBackAfterTheNextStart) {
    // Each attempt has a new folder and library. Attempts 0 to 4 may miss the moment and go round
    // again; a miss on attempt 5 fails the test.
    for (int attempt = 0;; ++attempt) {
        TempDir dir;
        const std::string folder = dir / "clips";
        {
            // The inner block closes this library before the child opens the same file.
            Library library(dir / "tessel.db");
            ASSERT_EQ(createTables(library), std::nullopt);
            Error made = library.transaction([&](Library::Connection& c) -> Error {
                if (Error e =
                        c.exec("INSERT INTO tags (id, name, sort_order) VALUES (1, 'calm', 1)"))
                    return e;
                for (int i = 1; i <= kKilledClips; ++i) {
                    writeFile(folder + "/" + killedClipName(i), "clip " + std::to_string(i));
                    // The score follows from the id, so the check at the end can work it out
                    // again: clip 7 gets 7 % 5 + 1 = 3.
                    if (Error e = c.exec(
                            "INSERT INTO videos (id, file_path, quality_score) VALUES (?, ?, ?)",
                            {int64_t(i), killedClipName(i), int64_t(i % 5 + 1)}))
                        return e;
                    if (Error e = c.exec("INSERT INTO video_tags (video_id, tag_id) VALUES (?, 1)",
                                         {int64_t(i)}))
                        return e;
                }
                return std::nullopt;
            });
            ASSERT_EQ(made, std::nullopt);
        }
        const size_t inTrash = moveAndKillPartWay(dir.path());
        if (inTrash == 0 || inTrash >= static_cast<size_t>(kKilledClips)) {
            // The child ended before the kill on a busy machine: try again.
            ASSERT_LT(attempt, 5) << "the move never was caught part-way";
            std::error_code ignored;
            // The next attempt uses the same clip names, and files left here would count towards
            // its 100.
            fs::remove_all(trashFiles().parent_path(), ignored);
            continue;
        }

        // The next start.
        Library library(dir / "tessel.db");
        // Has to come before the restore: a file that moved just before the kill may be noted but
        // not yet recorded as trashed.
        ASSERT_EQ(finishInterruptedTrashMoves(library), std::nullopt);
        std::vector<int64_t> ids;
        for (int i = 1; i <= kKilledClips; ++i) ids.push_back(i);
        auto back = restoreClipsFromTrash(library, folder, ids);
        ASSERT_FALSE(back.error) << *back.error;
        EXPECT_EQ(back.value, "");
        EXPECT_EQ(countIn(trashFiles()), 0u) << inTrash << " lay in the Trash at the kill";
        EXPECT_EQ(countIn(trashFiles().parent_path() / "info"), 0u);
        EXPECT_EQ(countIn(folder), static_cast<size_t>(kKilledClips));
        int64_t whole = 0;
        // The join drops a clip that lost its tag, and the condition drops one with a wrong score
        // or still unplayable. Only clips that kept their data are counted.
        library.query(
            "SELECT COUNT(*) FROM videos v JOIN video_tags t ON t.video_id = v.id AND t.tag_id = 1 "
            "WHERE v.can_play = 1 AND v.quality_score = v.id % 5 + 1",
            {}, [&](const Statement& row) -> Error {
                whole = row.columnInt(0);
                return std::nullopt;
            });
        EXPECT_EQ(whole, kKilledClips);
        // Counts alone would not notice files returned under each other's names, so one file's
        // content is compared as well.
        std::ifstream last(folder + "/" + killedClipName(kKilledClips));
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(last)), {}),
                  "clip " + std::to_string(kKilledClips));
        return;
    }
}

}  // namespace
}  // namespace tessel::testing
