#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace tessel {

// A map that remembers at most `capacity` entries, forgetting the oldest
// first; safe to use from several threads.
template <class Key, class Value>
class BoundedMemo {
  public:
    explicit BoundedMemo(size_t capacity) : capacity_(capacity) {}

    void remember(const Key& key, const Value& value) {
        std::lock_guard guard(lock_);
        if (entries_.insert_or_assign(key, value).second) order_.push_back(key);
        while (entries_.size() > capacity_) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
    }

    std::optional<Value> find(const Key& key) const {
        std::lock_guard guard(lock_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) return std::nullopt;
        return found->second;
    }

  private:
    const size_t capacity_;
    mutable std::mutex lock_;
    std::map<Key, Value> entries_;
    std::deque<Key> order_;  // oldest first
};

}  // namespace tessel
