// A copy of a library of 100,000 clips with 1,000,000 plays, as the program
// takes it (online backup in small steps with pauses, then quick_check and
// the rename), and the same without the pauses, against the sqlite3 shell's
// ".backup" followed by its "PRAGMA quick_check" on the copy, in the same
// run, alternating rounds, from the page cache (an untimed round of each
// goes first). The pauses are what keep an edit from waiting on the copy:
// the paced time is the copy's length, not work done; the unpaced one is
// the work against the shell's.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/library.h"
#include "store/library_backup.h"
#include "store/play_history.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClips = 100000;
constexpr int kPlays = 1000000;
constexpr int kRounds = 5;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

void generate(const std::string& path) {
    Library library(path);
    check(!createTables(library) && !createPlayHistoryTables(library), "create the tables");
    check(
        !library.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO videos (file_path, title, quality_score, created_at) "
                      "SELECT 'folder ' || (i % 100) || '/a clip named ' || i || '.mp4', "
                      "'a clip named ' || i, i % 6, 1700000000 + i FROM n",
                      {int64_t{kClips}}),
        "insert the clips");
    check(
        !library.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO plays (video_id, played_at, seconds_watched) "
                      "SELECT i % ? + 1, 1700000000 + i, i % 300 FROM n",
                      {int64_t{kPlays}, int64_t{kClips}}),
        "insert the plays");
}

double secondsOf(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double ours(const std::string& library, const std::string& folder, const BackupPace& pace) {
    std::filesystem::remove_all(folder);
    const auto start = Clock::now();
    auto copy = takeBackupCopy(library, folder, BackupClock::now(), pace);
    const double seconds = secondsOf(start);
    check(!copy.error, "our copy");
    return seconds;
}

int run(const std::vector<std::string>& argv) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double shell(const std::string& library, const std::string& copy) {
    std::filesystem::remove(copy);
    const auto start = Clock::now();
    check(run({"sqlite3", library, ".backup '" + copy + "'"}) == 0, "sqlite3 .backup");
    check(run({"sqlite3", copy, "PRAGMA quick_check"}) == 0, "sqlite3 quick_check");
    return secondsOf(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    check(argc == 2, "usage: backup_bench WORK_DIR");
    const std::string work = argv[1];
    const std::string library = work + "/tessel.db";
    generate(library);
    std::printf("library: %d clips, %d plays, %.1f MiB\n", kClips, kPlays,
                std::filesystem::file_size(library) / 1048576.0);
    BackupPace unpaced;
    unpaced.pagesPerStep = -1;
    unpaced.pause = std::chrono::milliseconds(0);
    const BackupPace paced;  // the program's
    ours(library, work + "/warm", unpaced);
    shell(library, work + "/warm.db");
    std::vector<double> pacedTimes, unpacedTimes, shellTimes;
    for (int round = 0; round < kRounds; ++round) {
        unpacedTimes.push_back(ours(library, work + "/ours", unpaced));
        shellTimes.push_back(shell(library, work + "/shell.db"));
        pacedTimes.push_back(ours(library, work + "/ours", paced));
    }
    const double reference = median(shellTimes);
    std::printf(
        "reference: sqlite3 tessel.db \".backup 'copy.db'\" && sqlite3 copy.db \"PRAGMA "
        "quick_check\"\n");
    std::printf(
        "median of %d rounds: shell %.3f s, ours without pauses %.3f s (%.2fx), "
        "ours as the program paces it (%d pages a step, %lld ms between) %.3f s (%.2fx)\n",
        kRounds, reference, median(unpacedTimes), median(unpacedTimes) / reference,
        paced.pagesPerStep, static_cast<long long>(paced.pause.count()), median(pacedTimes),
        median(pacedTimes) / reference);
    return 0;
}
