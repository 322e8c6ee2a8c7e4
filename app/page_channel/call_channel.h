#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/bridge/call_dispatcher.h"
#include "app/page_channel/channel_loop.h"
#include "app/page_channel/page_reply.h"

namespace tessel {

struct ChannelCalls;

// The page's side of the calls, whatever carries the messages:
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
// Main thread only.
class PageCallChannel {
  public:
    using SubscriptionListener = std::function<void(const std::string& eventName)>;

    PageCallChannel(CallDispatcher& dispatcher, ChannelLoop loop,
                    SubscriptionListener onSubscribed = {});
    PageCallChannel(const PageCallChannel&) = delete;
    PageCallChannel& operator=(const PageCallChannel&) = delete;
    ~PageCallChannel();

    // One message of the page, as JSON text, and its reply.
    void receive(std::string_view message, std::unique_ptr<PageReply> reply);

    // The page went away: it takes none of the pieces held for it, and
    // nothing more is written for its calls.
    void pageGone();

  private:
    CallDispatcher& dispatcher_;
    ChannelLoop loop_;
    SubscriptionListener onSubscribed_;
    // Calls being worked on and pieces of long answers the page has yet to
    // take, by call id.
    std::shared_ptr<ChannelCalls> calls_;
};

}  // namespace tessel
