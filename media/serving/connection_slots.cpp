/*
 * Keeps a table of open sockets under one mutex and makes room in a full table by shutting down
 * the one idle the longest. A connection is admitted as idle, then switches between busy and idle
 * until it is released or evicted.
 */
#include "media/serving/connection_slots.h"

#include <sys/socket.h>

namespace tessel {

ConnectionSlots::Id ConnectionSlots::admit(int fd) {
    std::lock_guard guard(lock_);
    // A successful eviction has already erased an entry, so the table stays within its capacity.
    // The 0 for a refusal cannot be mistaken for a slot, as ids start at 1.
    if (entries_.size() >= capacity_ && !evictOldestIdleLocked()) return 0;
    const Id id = nextId_++;
    entries_.emplace(id, Entry{fd, true, std::chrono::steady_clock::now()});
    return id;
}

void ConnectionSlots::release(Id id) {
    std::lock_guard guard(lock_);
    // After an eviction the id is already gone, and erasing it again does nothing.
    entries_.erase(id);
}

void ConnectionSlots::markIdle(Id id) {
    std::lock_guard guard(lock_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    found->second.idle = true;
    found->second.idleSince = std::chrono::steady_clock::now();
}

void ConnectionSlots::markBusy(Id id) {
    std::lock_guard guard(lock_);
    const auto found = entries_.find(id);
    if (found != entries_.end()) found->second.idle = false;
}

bool ConnectionSlots::evictOldestIdle() {
    std::lock_guard guard(lock_);
    return evictOldestIdleLocked();
}

// The caller must hold `lock_`; taking it again here would deadlock, as std::mutex is not
// recursive.
bool ConnectionSlots::evictOldestIdleLocked() {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.idle &&
            (oldest == entries_.end() || it->second.idleSince < oldest->second.idleSince)) {
            oldest = it;
        }
    }
    if (oldest == entries_.end()) return false;
    // The owner's thread wakes up to a closed connection and lets go of it;
    // its descriptor stays open until then, so this cannot hit another one.
    shutdown(oldest->second.fd, SHUT_RDWR);
    entries_.erase(oldest);
    return true;
}

std::size_t ConnectionSlots::size() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

}  // namespace tessel
