#pragma once

#include <webkit/webkit.h>

#include "app/events.h"

namespace tessel {

// Delivers back-end events to the page's runtime (window.__tessel.emit).
// emit() may be called from any thread; delivery happens on the main
// thread, and only while the view shows our own page. Events emitted while
// there is no view are dropped.
class WebEventSink final : public EventSink {
  public:
    WebEventSink() = default;
    ~WebEventSink() override;

    // Main thread only. The sink forgets the view when it is destroyed.
    void attach(WebKitWebView* view);

    void emit(const std::string& name, const nlohmann::json& datum) override;

  private:
    void deliver(const std::string& script);

    WebKitWebView* view_ = nullptr;  // weak; main thread only
};

}  // namespace tessel
