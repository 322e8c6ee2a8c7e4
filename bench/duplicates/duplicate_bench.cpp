// The search for identical clip files over a folder of 100,000 files, of
// which 1,000 are copies of others, against the same work done by find and
// sha256sum: find lists every file with its size, the files whose size
// another shares are hashed whole, and equal hashes are grouped.
//
// What makes it fair: most files are a few KiB, with sizes drawn from a
// narrow range so that nearly every size is shared (the size step leaves
// most files to hash, on both sides); a fifth have sizes of their own, which
// both sides pass over after the size step. Both sides read from the page
// cache (an untimed round of each goes first), single-threaded, at normal
// priority (the program runs its search at the lowest). The library is
// scanned once, untimed, as the program's scan would have done; our hashes
// kept from an earlier round are dropped before each round, so that every
// round hashes as much as the reference does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "media/duplicates/duplicate_search.h"
#include "media/scanning/scanner.h"
#include "store/clip_content_hashes.h"
#include "store/library.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSharedSizeFiles = 79000;
constexpr int kOwnSizeFiles = 20000;
constexpr int kCopies = 1000;
constexpr int kRounds = 5;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

void writeFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create a file");
    check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    close(fd);
}

// 100 folders of files named like clips; copies in folders of their own.
void generate(const std::string& folder) {
    std::mt19937_64 random(31);
    std::uniform_int_distribution<int> sharedSize(1024, 8191);
    std::vector<std::string> originals;
    for (int folderIndex = 0; folderIndex < 100; ++folderIndex) {
        std::filesystem::create_directories(folder + "/f" + std::to_string(folderIndex));
    }
    std::filesystem::create_directories(folder + "/copies");
    std::string bytes;
    auto fill = [&](size_t size) {
        bytes.resize(size);
        for (size_t i = 0; i < size; i += 8) {
            const uint64_t word = random();
            std::memcpy(&bytes[i], &word, std::min<size_t>(8, size - i));
        }
    };
    const int total = kSharedSizeFiles + kOwnSizeFiles;
    for (int i = 0; i < total; ++i) {
        const size_t size = i < kSharedSizeFiles ? sharedSize(random) : 8192 + (i - kSharedSizeFiles);
        fill(size);
        const std::string path =
            folder + "/f" + std::to_string(i % 100) + "/clip " + std::to_string(i) + ".mp4";
        writeFile(path, bytes);
        if (i < kCopies) originals.push_back(path);
    }
    for (int i = 0; i < kCopies; ++i) {
        std::filesystem::copy_file(originals[i],
                                   folder + "/copies/copy " + std::to_string(i) + ".mp4");
    }
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The reference: sizes from find, the shared ones hashed by sha256sum, equal
// hashes grouped. Prints the number of groups.
std::string referenceCommand(const std::string& folder) {
    return "cd '" + folder +
           "' && find . -type f -printf '%s\\t%p\\n' | sort -n | "
           "awk -F'\\t' '$1 == size { if (!shown) print path; print $2; shown = 1; next } "
           "{ size = $1; path = $2; shown = 0 }' | tr '\\n' '\\0' | xargs -0 sha256sum | sort | "
           "uniq -w64 --all-repeated=separate | awk 'NF == 0 { n++ } END { print n + 1 }'";
}

size_t runReference(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    check(pipe != nullptr, "start the reference");
    size_t groups = 0;
    check(std::fscanf(pipe, "%zu", &groups) == 1, "read the reference's answer");
    check(pclose(pipe) == 0, "the reference ends well");
    return groups;
}

size_t runOurs(const std::string& clips, Library& library, std::FILE* quiet) {
    check(!library.exec("DELETE FROM clip_content_hashes"), "drop the kept hashes");
    auto found = findDuplicateClips(clips, library, quiet);
    check(!found.error, "the search ends well");
    return found.value.groups.size();
}

}  // namespace

int main(int argc, char** argv) {
    check(argc == 2, "usage: duplicate_bench WORK_DIR");
    const std::string work = argv[1];
    const std::string clips = work + "/clips";
    std::printf("generating %d files (%d copies)...\n", kSharedSizeFiles + kOwnSizeFiles + kCopies,
                kCopies);
    generate(clips);
    Library library(work + "/tessel.db");
    check(!createTables(library), "create tables");
    check(!ensureClipContentHashTable(library), "create the hashes' table");
    std::FILE* quiet = std::fopen("/dev/null", "w");
    scanFolder(clips, library, quiet);
    const std::string command = referenceCommand(clips);

    // Untimed: both read every file once, so that both start from the cache.
    check(runOurs(clips, library, quiet) == kCopies, "ours finds every copy");
    check(runReference(command) == kCopies, "the reference finds every copy");

    std::vector<double> ours, reference;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        check(runOurs(clips, library, quiet) == kCopies, "ours finds every copy");
        ours.push_back(msSince(start));
        start = Clock::now();
        check(runReference(command) == kCopies, "the reference finds every copy");
        reference.push_back(msSince(start));
        std::printf("round %d: ours %.0f ms, find + sha256sum %.0f ms\n", round + 1, ours.back(),
                    reference.back());
    }
    std::printf("reference: sh -c \"%s\"\n", command.c_str());
    std::printf("duplicate search, median of %d: ours %.0f ms, find + sha256sum %.0f ms, "
                "ratio %.2f (goal: at most 1.5)\n",
                kRounds, median(ours), median(reference), median(ours) / median(reference));
    return 0;
}
