/*
 * Turns each event into a script, keeps it in held_ and runs it in the page; the script's answer
 * decides whether the event leaves the queue. emit() and subscribed() both lead to deliver(),
 * whose result comes back through onDelivered() to delivered(). The queue changes on the main
 * thread only, so it has no lock.
 */
#include "app/shell/web_event_sink.h"

#include <algorithm>

#include "app/bridge/service_registry.h"
#include "app/shell/main_thread.h"
#include "app/shell/web_call_bridge.h"
#include "core/gobject_ptr.h"

namespace tessel {

namespace {

// HeldEvent is private to the sink, so it travels as a void pointer; sharing it keeps the event
// alive even when hold() drops it during delivery.
struct Delivery {
    WebEventSink* sink;
    std::shared_ptr<void> event;
};

}  // namespace

WebEventSink::~WebEventSink() {
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void WebEventSink::attach(WebKitWebView* view) {
    // Without this the old view's end would null view_ while it points to the new one.
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    view_ = view;
    if (view_) g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void WebEventSink::emit(const std::string& name, const nlohmann::json& datum) {
    // JSON text is a valid script expression; both values arrive as data.
    // The script's value says whether a subscriber heard the event.
    auto event = std::make_shared<HeldEvent>();
    event->name = name;
    event->script = "window.__tessel ? window.__tessel.emit(" + dumpJson(name) + ", " +
                    dumpJson(datum) + ") === true : false";
    runOnMainThread([this, event] {
        hold(event);
        deliver(event);
    });
}

void WebEventSink::subscribed(const std::string& name) {
    for (const HeldEventPtr& event : std::deque<HeldEventPtr>(held_)) {
        if (event->name != name) continue;
        // The script under way may or may not reach the new subscriber: its result decides, so
        // that the event is not heard twice.
        if (event->inFlight)
            event->deliverAgain = true;
        else
            deliver(event);
    }
}

void WebEventSink::hold(HeldEventPtr event) {
    held_.push_back(std::move(event));
    if (held_.size() > kMaxHeld) held_.pop_front();
}

void WebEventSink::deliver(const HeldEventPtr& event) {
    if (event->inFlight || !view_ || !showsInterfacePage(view_)) return;
    event->inFlight = true;
    webkit_web_view_evaluate_javascript(view_, event->script.c_str(),
                                        static_cast<gssize>(event->script.size()), nullptr, nullptr,
                                        nullptr, onDelivered, new Delivery{this, event});
}

void WebEventSink::onDelivered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    GErrorSlot error;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out());
    GObjectPtr<JSCValue> owned(value);
    // A script that failed gives a null value and counts as unheard.
    const bool heard = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    delivery->sink->delivered(std::static_pointer_cast<HeldEvent>(delivery->event), heard);
}

void WebEventSink::delivered(const HeldEventPtr& event, bool heard) {
    // Cleared first, as deliver() returns at once for an event in flight.
    event->inFlight = false;
    if (heard) {
        held_.erase(std::remove(held_.begin(), held_.end(), event), held_.end());
    } else if (event->deliverAgain) {
        // Cleared before the retry, so an event that again goes unheard waits in held_ instead of
        // looping.
        event->deliverAgain = false;
        deliver(event);
    }
}

}  // namespace tessel
