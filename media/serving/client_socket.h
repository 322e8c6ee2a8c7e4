#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <cstddef>

namespace tessel {

// One accepted connection of the clip server, owned (closed on destruction)
// and kept non-blocking. It is a synchronous stream for Beast, but no read
// or write waits for ever: a read fails with timed_out once the read
// deadline has passed, and a write fails with timed_out when the peer has
// taken nothing for the write stall limit (a client that stopped reading).
class ClientSocket {
  public:
    using Clock = std::chrono::steady_clock;

    ClientSocket(int fd, std::chrono::milliseconds writeStallLimit);
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    int fd() const { return fd_; }
    void setReadDeadline(Clock::time_point deadline) { readDeadline_ = deadline; }

    // Waits until the peer can take more bytes. False (with `error` set)
    // when it took nothing for the stall limit or the connection broke.
    bool waitWritable(boost::system::error_code& error);

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers, boost::system::error_code& error) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers); ++it) {
            const boost::asio::mutable_buffer buffer(*it);
            if (buffer.size() > 0) return readInto(buffer.data(), buffer.size(), error);
        }
        error = {};
        return 0;
    }
    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers) {
        boost::system::error_code error;
        const std::size_t n = read_some(buffers, error);
        if (error) throw boost::system::system_error(error);
        return n;
    }

    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers, boost::system::error_code& error) {
        iovec pieces[16];
        int count = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers) && count < 16; ++it) {
            const boost::asio::const_buffer buffer(*it);
            if (buffer.size() == 0) continue;
            pieces[count++] = {const_cast<void*>(buffer.data()), buffer.size()};
        }
        return writeFrom(pieces, count, error);
    }
    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers) {
        boost::system::error_code error;
        const std::size_t n = write_some(buffers, error);
        if (error) throw boost::system::system_error(error);
        return n;
    }

  private:
    std::size_t readInto(void* data, std::size_t size, boost::system::error_code& error);
    std::size_t writeFrom(iovec* pieces, int count, boost::system::error_code& error);

    int fd_;
    std::chrono::milliseconds writeStallLimit_;
    Clock::time_point readDeadline_ = Clock::time_point::max();
};

}  // namespace tessel
