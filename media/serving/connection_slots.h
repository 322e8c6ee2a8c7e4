#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace tessel {

// The clip server's bound on open connections. A connection that waits for
// its next request is idle; when every slot is taken, the connection idle
// the longest is shut down to make room for a new one (a player that asks
// for a range must not wait behind connections that ask for nothing). When
// no connection is idle, the new one is refused.
class ConnectionSlots {
  public:
    using Id = std::uint64_t;

    explicit ConnectionSlots(std::size_t capacity) : capacity_(capacity) {}

    // Takes a slot for the socket `fd`, idle at first; 0 when refused.
    Id admit(int fd);
    // Gives the slot back; call before the socket is closed.
    void release(Id id);
    void markIdle(Id id);
    void markBusy(Id id);
    // Shuts down the connection idle the longest; false when none is idle.
    bool evictOldestIdle();

    std::size_t size() const;

  private:
    struct Entry {
        int fd;
        bool idle;
        std::chrono::steady_clock::time_point idleSince;
    };
    bool evictOldestIdleLocked();

    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::map<Id, Entry> entries_;
    Id nextId_ = 1;
};

}  // namespace tessel
