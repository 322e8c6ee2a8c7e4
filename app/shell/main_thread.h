#pragma once

#include <functional>
#include <future>
#include <type_traits>

namespace tessel {

// The one road onto the GTK main thread: every GTK and WebKit object is
// touched there only.

// Records the calling thread as the main thread. Called once at start-up.
void markMainThread();
bool onMainThread();

// Hands work to the main thread; callable from any thread. On the main
// thread it runs at once; from any other thread it is queued for the main
// loop (also before the loop runs) and the call returns without waiting.
void runOnMainThread(std::function<void()> work);

// Runs work on the main thread and waits for its value. On the main thread
// itself it runs at once.
template <class F>
auto runOnMainThreadAndWait(F work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (onMainThread()) return work();
    std::promise<R> done;
    auto answer = done.get_future();
    runOnMainThread([&] {
        if constexpr (std::is_void_v<R>) {
            work();
            done.set_value();
        } else {
            done.set_value(work());
        }
    });
    return answer.get();
}

}  // namespace tessel
