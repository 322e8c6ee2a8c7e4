#include "media/scanning/library_disk_full.h"

#include <atomic>

#include "core/events.h"
#include "media/print_line.h"

namespace tessel {
namespace {

std::atomic<bool> diskFull{false};

}  // namespace

bool isDiskFullError(const std::string& error) {
    return error.find("disk is full") != std::string::npos;
}

bool libraryDiskIsFull() { return diskFull.load(); }

void noteLibraryDiskFull(std::FILE* out) {
    if (diskFull.exchange(true)) return;
    printLine(out,
              "The disk that holds the library is full: the clips found are recorded once there "
              "is room again.\n");
    appEvents().emit("library-disk-full", {{"full", true}});
}

void noteLibraryDiskRoom(std::FILE* out) {
    if (!diskFull.exchange(false)) return;
    printLine(out, "There is room again on the library's disk: the clips found are recorded.\n");
    appEvents().emit("library-disk-full", {{"full", false}});
}

}  // namespace tessel
