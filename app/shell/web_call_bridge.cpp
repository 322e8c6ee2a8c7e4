/*
 * Joins WebKit's signals to the page channel. A script message passes through onMessage() to
 * handle(), which checks the page, turns the value into JSON text and gives it to the channel with
 * a ScriptReply that carries the answer back. A load that starts takes its own way, to the
 * channel's pageGone(). The channel's posted work and timers run on the main thread, through the
 * functions mainLoop() hands it.
 */
#include "app/shell/web_call_bridge.h"

#include <memory>

#include "app/shell/interface_files.h"
#include "app/shell/main_thread.h"
#include "app/shell/script_replies.h"
#include "core/gobject_ptr.h"

namespace tessel {

namespace {

// Runs step every period on the GLib main loop, at the priority given,
// until it returns false.
void repeatAt(gint priority, std::chrono::seconds period, ChannelLoop::Step step) {
    // The step moves to the heap because the source outlives this call; GLib deletes it through
    // the last function once the source is removed. The first run comes after one period, not at
    // once.
    g_timeout_add_seconds_full(
        priority, static_cast<guint>(period.count()),
        [](gpointer data) -> gboolean {
            return (*static_cast<ChannelLoop::Step*>(data))() ? G_SOURCE_CONTINUE
                                                              : G_SOURCE_REMOVE;
        },
        new ChannelLoop::Step(std::move(step)),
        [](gpointer data) { delete static_cast<ChannelLoop::Step*>(data); });
}

// The idle kind differs only in priority: it waits while sources of higher priority are ready.
ChannelLoop mainLoop() {
    return ChannelLoop{
        .post = runOnMainThread,
        .repeat = [](std::chrono::seconds period,
                     ChannelLoop::Step step) { repeatAt(G_PRIORITY_DEFAULT, period, std::move(step)); },
        .repeatWhenIdle = [](std::chrono::seconds period,
                             ChannelLoop::Step step) { repeatAt(G_PRIORITY_LOW, period, std::move(step)); },
    };
}

}  // namespace

bool showsInterfacePage(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && g_str_has_prefix(uri, kStartPage);
}

WebCallBridge::WebCallBridge(WebKitWebView* view, CallDispatcher& dispatcher,
                             SubscriptionListener onSubscribed)
    : view_(view), channel_(dispatcher, mainLoop(), std::move(onSubscribed)) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

void WebCallBridge::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_STARTED) static_cast<WebCallBridge*>(self)->channel_.pageGone();
}

gboolean WebCallBridge::onMessage(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<WebCallBridge*>(self)->handle(message, reply);
    // TRUE claims the reply, which the ScriptReply may still hold and answer after this returns.
    return TRUE;
}

void WebCallBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    if (!showsInterfacePage(view_)) {
        webkit_script_message_reply_return_error_message(
            reply, "calls are served to the interface page only");
        return;
    }
    // A value that yields no JSON text reaches the channel as empty text, still with its reply.
    GCharPtr text(jsc_value_to_json(message, 0));
    channel_.receive(text ? text.get() : "",
                     std::make_unique<ScriptReply>(jsc_value_get_context(message), reply));
}

}  // namespace tessel
