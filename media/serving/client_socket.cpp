/*
 * Gives a non-blocking descriptor synchronous reads and writes with a time limit. Both directions
 * try the system call first, poll through waitFor only when the kernel says it would block, then
 * try again. Reads wait against a deadline that successive calls share, whereas each wait for
 * write space gets the full stall limit anew.
 */
#include "media/serving/client_socket.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tessel {

namespace {

namespace asio = boost::asio;

boost::system::error_code systemError(int number) {
    return {number, boost::system::system_category()};
}

// Waits for `events` on `fd` up to `timeout`; false when the time ran out.
bool waitFor(int fd, short events, std::chrono::milliseconds timeout,
             boost::system::error_code& error) {
    pollfd wait{fd, events, 0};
    while (true) {
        // poll takes its timeout as an int, so a distant deadline is cut to fit and a negative
        // rest becomes 0.
        const int ready =
            poll(&wait, 1, static_cast<int>(std::clamp<long long>(timeout.count(), 0, 1 << 30)));
        if (ready > 0) return true;
        if (ready == 0) {
            error = asio::error::timed_out;
            return false;
        }
        if (errno != EINTR) {
            error = systemError(errno);
            return false;
        }
    }
}

}  // namespace

// The descriptor must already be non-blocking: otherwise recv and sendmsg would wait inside the
// kernel, where neither time limit applies.
ClientSocket::ClientSocket(int fd, std::chrono::milliseconds writeStallLimit)
    : fd_(fd), writeStallLimit_(writeStallLimit) {}

ClientSocket::~ClientSocket() {
    if (fd_ >= 0) close(fd_);
}

bool ClientSocket::waitWritable(boost::system::error_code& error) {
    return waitFor(fd_, POLLOUT, writeStallLimit_, error);
}

std::size_t ClientSocket::readInto(void* data, std::size_t size, boost::system::error_code& error) {
    while (true) {
        const ssize_t got = recv(fd_, data, size, 0);
        if (got > 0) {
            error = {};
            return static_cast<std::size_t>(got);
        }
        // read_some skips empty buffers, so zero bytes here means that the peer ended its side of
        // the stream.
        if (got == 0) {
            error = asio::error::eof;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = systemError(errno);
            return 0;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - Clock::now());
        // The cast above drops fractions, so the added millisecond keeps a remaining 0.4 ms from
        // becoming a poll of 0. A deadline 5 ms past gives -4, raised to 0: one last look without
        // waiting.
        if (!waitFor(fd_, POLLIN, left + std::chrono::milliseconds(1), error)) return 0;
    }
}

std::size_t ClientSocket::writeFrom(iovec* pieces, int count, boost::system::error_code& error) {
    if (count == 0) {
        error = {};
        return 0;
    }
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<std::size_t>(count);
    while (true) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t sent = sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (sent >= 0) {
            error = {};
            return static_cast<std::size_t>(sent);
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = systemError(errno);
            return 0;
        }
        if (!waitWritable(error)) return 0;
    }
}

}  // namespace tessel
