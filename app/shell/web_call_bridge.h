#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "app/bridge/call_dispatcher.h"

namespace tessel {

// Carries calls between the page and the dispatcher over WebKit script
// messages with reply, on the handler "tessel":
//   {"id", "service", "method", "args"} -> answered with the result as JSON
//   text, or failed with the error's text;
//   {"cancel": id} -> drops that call's answer;
//   {"subscribed": name} -> the page has a first subscriber to that event.
// Only messages from our own page (tessel://app/) are served.
class WebCallBridge {
  public:
    static constexpr const char* kHandlerName = "tessel";

    using SubscriptionListener = std::function<void(const std::string& eventName)>;

    WebCallBridge(WebKitWebView* view, CallDispatcher& dispatcher,
                  SubscriptionListener onSubscribed = {});
    WebCallBridge(const WebCallBridge&) = delete;
    WebCallBridge& operator=(const WebCallBridge&) = delete;

  private:
    static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer self);
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);

    WebKitWebView* view_;  // owned by the window; outlives the bridge's use
    CallDispatcher& dispatcher_;
    SubscriptionListener onSubscribed_;
};

// Whether a view shows our own page, so that it may call and hear events.
bool showsInterfacePage(WebKitWebView* view);

}  // namespace tessel
