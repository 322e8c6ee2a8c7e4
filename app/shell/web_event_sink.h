#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <string>

#include "core/events.h"

namespace tessel {

// Delivers back-end events to the page's runtime (window.__tessel.emit).
// emit() may be called from any thread; delivery happens on the main
// thread, and only while the view shows our own page. An event that no
// subscriber on the page heard (the page not loaded yet, or its view not
// yet subscribed) is held, and handed over when the page reports a first
// subscriber to its name: an event sent early in start-up is not lost.
class WebEventSink final : public EventSink {
  public:
    // Held events beyond this many are dropped, oldest first.
    static constexpr size_t kMaxHeld = 32;

    WebEventSink() = default;
    ~WebEventSink() override;

    // Main thread only. The sink forgets the view when it is destroyed.
    void attach(WebKitWebView* view);

    void emit(const std::string& name, const nlohmann::json& datum) override;

    // Main thread only: the page has a first subscriber to `name`.
    void subscribed(const std::string& name);

  private:
    struct HeldEvent {
        std::string name;
        std::string script;
        bool inFlight = false;
        bool deliverAgain = false;  // a subscriber came while it was in flight
    };
    using HeldEventPtr = std::shared_ptr<HeldEvent>;

    void hold(HeldEventPtr event);
    void deliver(const HeldEventPtr& event);
    void delivered(const HeldEventPtr& event, bool heard);
    static void onDelivered(GObject* view, GAsyncResult* result, gpointer data);

    WebKitWebView* view_ = nullptr;  // weak; main thread only
    std::deque<HeldEventPtr> held_;  // main thread only
};

}  // namespace tessel
