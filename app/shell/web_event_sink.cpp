#include "app/shell/web_event_sink.h"

#include "app/bridge/service_registry.h"
#include "app/shell/main_thread.h"
#include "app/shell/web_call_bridge.h"

namespace tessel {

WebEventSink::~WebEventSink() {
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void WebEventSink::attach(WebKitWebView* view) {
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    view_ = view;
    if (view_) g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void WebEventSink::emit(const std::string& name, const nlohmann::json& datum) {
    // JSON text is a valid script expression; both values arrive as data.
    std::string script =
        "window.__tessel && window.__tessel.emit(" + dumpJson(name) + ", " + dumpJson(datum) + ");";
    runOnMainThread([this, script = std::move(script)] { deliver(script); });
}

void WebEventSink::deliver(const std::string& script) {
    if (!view_ || !showsInterfacePage(view_)) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tessel
