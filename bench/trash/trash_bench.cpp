// 1,000 clips moved to the desktop's Trash in one call, into a Trash that
// holds 10,000 files from earlier (half of them with the names of the clips,
// as when the same names were trashed before) and into an empty Trash, on
// the same folder and file system. Rounds alternate; the clips come back
// from the Trash between rounds, untimed.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/service/clip_trash_moves.h"
#include "bench/service_bench_support.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kClips = 1000;
constexpr int kTrashFiles = 10000;

using bench::check;

std::string clipName(int i) { return "clip " + std::to_string(i) + ".mp4"; }

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Files trashed before, in the layout GIO writes.
void fillTrash(const fs::path& trash) {
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    for (int i = 1; i <= kTrashFiles; ++i) {
        const std::string name =
            i % 2 ? clipName(i / 2 + 1) : "earlier " + std::to_string(i) + ".mkv";
        writeText(trash / "files" / name, "earlier");
        writeText(trash / "info" / (name + ".trashinfo"),
                  "[Trash Info]\nPath=/media/old/" + name + "\nDeletionDate=2026-01-01T10:00:00\n");
    }
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trash_bench WORK_DIR [ROUNDS]\n");
        return 2;
    }
    const fs::path work = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The home Trash on the clips' own file system, as GIO picks it.
    const fs::path home = work / "home";
    const fs::path trash = home / "data" / "Trash";
    const fs::path fullTrash = home / "data" / "Trash of earlier files";
    const fs::path emptyTrash = home / "data" / "Trash emptied";
    fs::create_directories(home / "data");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);

    const fs::path clips = work / "clips";
    fs::create_directories(clips);
    Library library(work / "tessel.db");
    check(createTables(library), "create tables");
    std::vector<int64_t> ids;
    check(library.transaction([&](Library::Connection& c) -> Error {
        for (int i = 1; i <= kClips; ++i) {
            writeText(clips / clipName(i), "clip");
            if (Error e = c.exec("INSERT INTO videos (id, title, file_path) VALUES (?, ?, ?)",
                                 {int64_t(i), clipName(i), clipName(i)}))
                return e;
            ids.push_back(i);
        }
        return std::nullopt;
    }),
          "generate");
    fillTrash(fullTrash);
    fs::create_directories(emptyTrash / "files");
    fs::create_directories(emptyTrash / "info");

    std::vector<double> emptyMs, fullMs;
    auto timeMove = [&](std::vector<double>& samples) {
        const auto start = Clock::now();
        auto moved = moveClipsToTrash(library, clips.string(), ids);
        samples.push_back(msSince(start));
        check(moved.error, "move to the Trash");
        if (moved.value.size() != ids.size()) check("not every clip moved", "move to the Trash");
        auto back = restoreClipsFromTrash(library, clips.string(), ids);
        check(back.error, "back from the Trash");
        if (!back.value.empty()) check("not every clip came back", "back from the Trash");
    };
    // Each Trash is put in place by a rename, and its files come back
    // between rounds, so both keep their folders from round to round.
    auto inPlace = [&](const fs::path& parked, std::vector<double>& samples) {
        fs::rename(parked, trash);
        timeMove(samples);
        fs::rename(trash, parked);
    };
    for (int round = 0; round < rounds; ++round) {
        inPlace(fullTrash, fullMs);
        inPlace(emptyTrash, emptyMs);
    }
    for (int round = 0; round < rounds; ++round)
        std::printf("round %d: empty %.1f ms, full %.1f ms\n", round + 1, emptyMs[round],
                    fullMs[round]);
    const double empty = median(emptyMs), full = median(fullMs);
    std::printf("%d clips into an empty Trash: median %.1f ms (%d rounds)\n", kClips, empty,
                rounds);
    std::printf("%d clips into a Trash of %d files: median %.1f ms\n", kClips, kTrashFiles, full);
    std::printf("ratio full/empty: %.2f\n", full / empty);
    return 0;
}
