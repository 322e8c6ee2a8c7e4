#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "app/page_channel/call_channel.h"

namespace tessel {

// Carries the page channel (call_channel.h) over WebKit script messages
// with reply, on the handler "tessel". Only messages from our own page
// (tessel://app/) are served; a page that starts loading is gone for the
// channel.
class WebCallBridge {
  public:
    static constexpr const char* kHandlerName = "tessel";

    using SubscriptionListener = PageCallChannel::SubscriptionListener;

    WebCallBridge(WebKitWebView* view, CallDispatcher& dispatcher,
                  SubscriptionListener onSubscribed = {});
    WebCallBridge(const WebCallBridge&) = delete;
    WebCallBridge& operator=(const WebCallBridge&) = delete;

  private:
    static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);

    WebKitWebView* view_;  // owned by the window; outlives the bridge's use
    PageCallChannel channel_;
};

// Whether a view shows our own page, so that it may call and hear events.
bool showsInterfacePage(WebKitWebView* view);

}  // namespace tessel
