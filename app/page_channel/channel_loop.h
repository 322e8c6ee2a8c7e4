#pragma once

#include <chrono>
#include <functional>

namespace tessel {

// What the page channel needs of the program's main loop, where all of its
// state lives.
struct ChannelLoop {
    using Work = std::function<void()>;
    // Returns whether to go on.
    using Step = std::function<bool()>;

    // Queues work for the main thread, in the order queued; any thread.
    std::function<void(Work)> post;
    // Runs step on the main thread every period until it returns false;
    // `repeatWhenIdle` after other pending work, `repeat` beside it.
    std::function<void(std::chrono::seconds period, Step step)> repeat;
    std::function<void(std::chrono::seconds period, Step step)> repeatWhenIdle;
};

}  // namespace tessel
