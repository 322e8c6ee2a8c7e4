#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/error.h"
#include "core/events.h"
#include "media/pictures/newest_first_pool.h"
#include "store/library.h"

namespace tessel {

// The search for clips whose files hold the same bytes, run in the
// background at low priority (CPU and disk) so that it never holds up a call
// or a scan. One search at a time; its end is announced by the event
// "duplicates-found", and its groups are kept until the next one ends.
class DuplicateSearches {
  public:
    // What the last search found (ids of each group), whether one runs now,
    // and the error of the last one when it failed.
    struct Findings {
        bool searching = false;
        std::vector<std::vector<int64_t>> groups;
        std::vector<std::string> unreadable;
        Error error;
    };

    DuplicateSearches(const Config& config, Library& library, EventSink& events);
    ~DuplicateSearches();
    DuplicateSearches(const DuplicateSearches&) = delete;
    DuplicateSearches& operator=(const DuplicateSearches&) = delete;

    // Starts a search of the clip folder unless one runs; answers at once.
    Findings start();
    Findings findings() const;

    // Ends a running search early; nothing starts after it.
    void stop();

  private:
    void search();

    const Config& config_;
    Library& library_;
    EventSink& events_;
    mutable std::mutex lock_;
    Findings findings_;
    std::atomic<bool> stopping_{false};
    NewestFirstPool pool_;
};

}  // namespace tessel
