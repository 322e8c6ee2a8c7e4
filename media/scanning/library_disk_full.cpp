#include "media/scanning/library_disk_full.h"

#include <sys/eventfd.h>
#include <unistd.h>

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

int libraryDiskFullSignal() {
    static const int signal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return signal;
}

void noteLibraryDiskFull(std::FILE* out) {
    // Told to the page after each scan that meets it, for a page loaded
    // since (it shows the one message it has); the line is written once.
    if (diskFull.exchange(true)) {
        appEvents().emit("library-disk-full", {{"full", true}});
        return;
    }
    const uint64_t one = 1;
    if (write(libraryDiskFullSignal(), &one, sizeof one) < 0) {
        // The watch also looks at the state after any other wake-up.
    }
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
