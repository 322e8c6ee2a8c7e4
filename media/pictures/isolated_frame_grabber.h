#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>

#include "core/error.h"
#include "media/pictures/frame_grabber.h"
#include "media/pictures/preview_tiles.h"

namespace tessel {

// The bounds of one picture-making child.
struct FrameLimits {
    std::chrono::milliseconds time{std::chrono::seconds(40)};  // from start to answer
    unsigned memoryMiB = 2048;                                 // its address space
};

// What one child gave. A failure that is the file's (it cannot be decoded,
// or its decoder crashed, blew up or stalled) is recorded against the file;
// one of ours (the child could not start, or the program is stopping) is not.
struct IsolatedFrame {
    Result<ClipFrame> frame;
    bool fileAtFault = false;
};
// The same for a preview sheet's pictures.
struct IsolatedTiles {
    Result<PreviewTiles> tiles;
    bool fileAtFault = false;
};

// The picture-making child installed with the program: in the libexec
// folder beside the program's bin folder, or (in the build tree, for tests
// and benchmarks) beside the running executable.
std::string frameHelperPath();

// Makes each picture in a child process of its own (tesselview-thumbnailer),
// with memory and time limits, so that no file can take the program down.
class IsolatedFrameGrabber {
  public:
    explicit IsolatedFrameGrabber(std::string helperPath = frameHelperPath(),
                                  FrameLimits limits = {});
    IsolatedFrameGrabber(const IsolatedFrameGrabber&) = delete;
    IsolatedFrameGrabber& operator=(const IsolatedFrameGrabber&) = delete;

    // As grabClipFrame, in a child; blocks the calling thread until the
    // child answers, dies, or runs out of time (then it is killed).
    IsolatedFrame grab(const std::string& path, int maxEdge);
    // As grabPreviewTiles, in a child, under the same limits.
    IsolatedTiles grabTiles(const std::string& path);

    // Kills every running child at once; grabs under way and later ones
    // fail, not by the file's fault.
    void stop();
    bool stopped() const;

  private:
    // What one child said, or why it said nothing whole.
    struct ChildAnswer {
        std::string bytes;
        Error failure;        // set when there is no answer to read
        bool fileAtFault = false;
    };
    ChildAnswer runChild(const std::string& what, const std::string& path, size_t limit);
    pid_t spawnChild(const std::string& what, const std::string& path, int outputFd, Error* error);
    bool reapIfEnded(pid_t child, int* status);
    int reap(pid_t child);

    std::string helperPath_;
    FrameLimits limits_;
    mutable std::mutex lock_;
    std::set<pid_t> children_;  // spawned and not yet reaped
    bool stopping_ = false;
};

}  // namespace tessel
