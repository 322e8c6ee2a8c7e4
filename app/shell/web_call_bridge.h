#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "app/bridge/call_dispatcher.h"

namespace tessel {

struct BridgeCalls;

// Carries calls between the page and the dispatcher over WebKit script
// messages with reply, on the handler "tessel":
//   {"id", "service", "method", "args"} -> answered with the result as JSON
//   text, or failed with the error's text. A long array result comes in
//   pieces instead (see json_pieces.h): the answer is {"part": text,
//   "more": true}, and each {"next": id} gets the following {"part",
//   "more"} until "more" is false; the page may ask ahead, the requests are
//   answered in order, and one past the last piece fails. A result written
//   in pieces is answered with its first piece as soon as that is written;
//   a {"next"} that comes before its piece is answered when the piece is
//   written, and fails with the error's text when the writing fails;
//   {"cancel": id} -> drops that call's answer, or the pieces not yet taken,
//   and stops the writing of its pieces;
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
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);

    WebKitWebView* view_;  // owned by the window; outlives the bridge's use
    CallDispatcher& dispatcher_;
    SubscriptionListener onSubscribed_;
    // Calls being worked on and pieces of long answers the page has yet to
    // take, by call id.
    std::shared_ptr<BridgeCalls> calls_;
};

// Whether a view shows our own page, so that it may call and hear events.
bool showsInterfacePage(WebKitWebView* view);

}  // namespace tessel
