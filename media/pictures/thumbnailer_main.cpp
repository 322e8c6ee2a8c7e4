// The picture-making child: one clip's picture and length, in a process of
// its own, so that a decoder that crashes or blows up on a hostile file ends
// only this process. The program reads the answer from standard output
// (frame_wire.h, preview_wire.h) and tells a death or a time-out from it.
//   tesselview-thumbnailer EDGE MEMORY_MIB CPU_SECONDS PATH     one picture
//   tesselview-thumbnailer sheet MEMORY_MIB CPU_SECONDS PATH    a preview sheet's
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/pictures/frame_grabber.h"
#include "media/pictures/frame_wire.h"
#include "media/pictures/preview_wire.h"

namespace {

bool parseCount(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value >= low && *value <= high;
}

// Set before the file is touched: whatever the decoders do stays inside them.
void limitThisProcess(long memoryMiB, long cpuSeconds) {
    // Dies with the program instead of lingering after it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A crash leaves no core file of a clip's decoder behind.
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit memory{static_cast<rlim_t>(memoryMiB) << 20, static_cast<rlim_t>(memoryMiB) << 20};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    // Each malloc arena reserves 64 MiB of address space: few threads, few arenas.
    mallopt(M_ARENA_MAX, 2);
}

bool writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long edge = 0;
    long memoryMiB = 0;
    long cpuSeconds = 0;
    const bool sheet = argc == 5 && std::string(argv[1]) == "sheet";
    if (argc != 5 || (!sheet && !parseCount(argv[1], 1, 1024, &edge)) ||
        !parseCount(argv[2], 64, 1 << 20, &memoryMiB) ||
        !parseCount(argv[3], 1, 86400, &cpuSeconds) || argv[4][0] != '/') {
        std::fprintf(stderr,
                     "usage: tesselview-thumbnailer EDGE|sheet MEMORY_MIB CPU_SECONDS /PATH\n"
                     "(run by Tesselview; not meant to be started by hand)\n");
        return 2;
    }
    limitThisProcess(memoryMiB, cpuSeconds);
    if (sheet) return writeAll(tessel::encodeTilesAnswer(tessel::grabPreviewTiles(argv[4]))) ? 0 : 1;
    const auto frame = tessel::grabClipFrame(argv[4], static_cast<int>(edge));
    return writeAll(tessel::encodeFrameAnswer(frame)) ? 0 : 1;
}
