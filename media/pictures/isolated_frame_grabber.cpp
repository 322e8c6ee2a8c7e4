/*
 * Runs a helper program once per request and collects what it writes to a pipe, bounded in time
 * and size. A request spawns the child, reads until end of file or a limit, kills the child if a
 * limit was hit, reaps it and only then decodes the bytes. The set of live children and the
 * stopping flag share one mutex, so that stop() may come from another thread while a grab blocks.
 * A pid stays in the set until it is reaped, which keeps signals from reaching a reused number.
 */
#include "media/pictures/isolated_frame_grabber.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "media/pictures/frame_wire.h"
#include "media/pictures/preview_wire.h"
#include "media/unique_fd.h"

extern char** environ;

#ifndef TESSEL_FRAME_HELPER
// Both names can be set by the build; these defaults apply otherwise.
#define TESSEL_FRAME_HELPER "tesselview-thumbnailer"
#endif
#ifndef TESSEL_FRAME_HELPER_FROM_BINDIR
#define TESSEL_FRAME_HELPER_FROM_BINDIR "../libexec/tesselview"
#endif

namespace tessel {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the child's answer until it closes its output, says more than a
// picture can take, or the time is up.
enum class Reading { Whole, TooLong, TooMuch };
// Whole means only that the output ended, also by a read error; whether the bytes make sense is
// for the decoder to tell.
Reading readAnswer(int fd, Clock::time_point deadline, size_t limit, std::string* answer) {
    char buffer[65536];
    while (true) {
        // Worked out anew each round, so a child that trickles out bytes cannot stretch the
        // deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Reading::TooLong;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Reading::TooLong;
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return Reading::Whole;
        answer->append(buffer, static_cast<size_t>(count));
        // Checked after appending, so the string can pass the limit by at most one buffer.
        if (answer->size() > limit) return Reading::TooMuch;
    }
}

}  // namespace

// A program at /usr/bin/tesselview looks for /usr/libexec/tesselview/tesselview-thumbnailer first,
// with the default names. If that cannot be executed, the path beside the program is given without
// a check.
std::string frameHelperPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return TESSEL_FRAME_HELPER;
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path installed =
        (folder / TESSEL_FRAME_HELPER_FROM_BINDIR / TESSEL_FRAME_HELPER).lexically_normal();
    if (access(installed.c_str(), X_OK) == 0) return installed;
    return folder / TESSEL_FRAME_HELPER;
}

IsolatedFrameGrabber::IsolatedFrameGrabber(std::string helperPath, FrameLimits limits)
    : helperPath_(std::move(helperPath)), limits_(limits) {}

void IsolatedFrameGrabber::stop() {
    // Held over both steps: a child being spawned is either already in the set and killed here, or
    // its spawn sees the flag and does not start.
    std::lock_guard guard(lock_);
    stopping_ = true;
    // Not reaped yet, so each number is still that child's.
    for (const pid_t child : children_) kill(child, SIGKILL);
}

bool IsolatedFrameGrabber::stopped() const {
    std::lock_guard guard(lock_);
    return stopping_;
}

// `what` is the child's first argument: a picture's edge, or "sheet".
pid_t IsolatedFrameGrabber::spawnChild(const std::string& what, const std::string& path,
                                       int outputFd, Error* error) {
    const std::string memory = std::to_string(limits_.memoryMiB);
    // Rounded up to whole seconds and at least 1: 1500 ms becomes 2, and the default 40 s stays
    // 40.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limits_.time).count();
    const std::string cpu = std::to_string(std::max<long long>(1, seconds));
    // The helper gets its arguments in this order: what to make, memory in MiB, CPU seconds, path.
    // The strings behind the pointers must live until posix_spawn returns.
    std::vector<char*> argv = {
        const_cast<char*>(helperPath_.c_str()), const_cast<char*>(what.c_str()),
        const_cast<char*>(memory.c_str()),      const_cast<char*>(cpu.c_str()),
        const_cast<char*>(path.c_str()),        nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe is close-on-exec, but the copy made by dup2 is not, so standard output survives the
    // exec.
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of ours (the clip server's sockets, the library) goes along.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited through exec. An empty mask and the default
    // SIGPIPE let a child that writes to a closed pipe end instead of carrying on.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    {
        // Spawning and recording form one step under the lock, so stop() cannot slip in between
        // and miss the new child.
        std::lock_guard guard(lock_);
        if (stopping_) {
            *error = "the program is stopping";
        } else if (const int failed = posix_spawn(&child, helperPath_.c_str(), &actions,
                                                  &attributes, argv.data(), environ)) {
            *error = "cannot start " + helperPath_ + ": " + std::strerror(failed);
            child = -1;
        } else {
            children_.insert(child);
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool IsolatedFrameGrabber::reapIfEnded(pid_t child, int* status) {
    // The wait and the erase share the lock, so stop() cannot signal a number that was just freed.
    // WNOHANG keeps the lock from being held while the child still runs.
    std::lock_guard guard(lock_);
    const pid_t ended = waitpid(child, status, WNOHANG);
    if (ended == 0) return false;
    // Reaped (or lost to someone else's wait): its number may be reused now.
    children_.erase(child);
    return true;
}

// Waits for the child's end, killing it when it lingers after its answer.
int IsolatedFrameGrabber::reap(pid_t child) {
    int status = 0;
    // The child gets two seconds to exit by itself; after that SIGKILL is repeated on each round
    // until it is reaped.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!reapIfEnded(child, &status)) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

IsolatedFrameGrabber::ChildAnswer IsolatedFrameGrabber::runChild(const std::string& what,
                                                                const std::string& path,
                                                                size_t limit) {
    ChildAnswer answer;
    int ends[2];
    // Close-on-exec keeps these ends out of other children started at the same time. A stray copy
    // of the writing end would hold back the end of file.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        answer.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return answer;
    }
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    const auto deadline = Clock::now() + limits_.time;
    Error spawnError;
    const pid_t child = spawnChild(what, path, writing.get(), &spawnError);
    // The parent must drop its own writing end, or the read would not see end of file when the
    // child exits.
    writing.reset();
    if (child < 0) {
        answer.failure = spawnError;
        return answer;
    }

    const Reading read = readAnswer(reading.get(), deadline, limit, &answer.bytes);
    if (read != Reading::Whole) kill(child, SIGKILL);
    // Closed before reaping, so that a child still writing gets SIGPIPE rather than blocking on a
    // full pipe.
    reading.reset();
    const int status = reap(child);

    answer.fileAtFault = true;
    // Asked first, because a child killed by stop() would otherwise look like one that crashed on
    // the file.
    if (stopped()) {
        answer.failure = "the program is stopping";
        answer.fileAtFault = false;
    } else if (read == Reading::TooLong) {
        answer.failure = "making the picture took too long";
    } else if (read == Reading::TooMuch) {
        answer.failure = "the picture maker said too much";
    } else if (WIFSIGNALED(status)) {
        // SIGXCPU means the CPU limit ran out, so it is reported like the wall-clock timeout.
        answer.failure = WTERMSIG(status) == SIGXCPU
                             ? "making the picture took too long"
                             : "the picture maker ended with signal " +
                                   std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        answer.failure =
            "the picture maker failed with status " + std::to_string(WEXITSTATUS(status));
    }
    return answer;
}

IsolatedFrame IsolatedFrameGrabber::grab(const std::string& path, int maxEdge) {
    const ChildAnswer answer = runChild(std::to_string(maxEdge), path, maxFrameAnswerSize(maxEdge));
    if (answer.failure) return {Result<ClipFrame>::fail(*answer.failure), answer.fileAtFault};
    // The flag is true even beside a good frame, so it has a meaning only when the frame failed.
    // An answer that does not decode counts against the file.
    return {decodeFrameAnswer(answer.bytes, maxEdge), true};
}

IsolatedTiles IsolatedFrameGrabber::grabTiles(const std::string& path) {
    const ChildAnswer answer = runChild("sheet", path, maxTilesAnswerSize());
    if (answer.failure) return {Result<PreviewTiles>::fail(*answer.failure), answer.fileAtFault};
    return {decodeTilesAnswer(answer.bytes), true};
}

}  // namespace tessel
