#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "app/page_channel/page_reply.h"
#include "core/gobject_ptr.h"

namespace tessel {

// How answers go back to the page's script messages. Main thread only.

// The slice as a page string.
JSCValue* sliceValue(JSCContext* context, const TextSlice& slice);

// The slice as the piece {"part": text, "more": more}.
JSCValue* pieceValue(JSCContext* context, const TextSlice& slice, bool more);

// Fails a script message with the text (NUL characters shown as U+2400).
void replyFailure(WebKitScriptMessageReply* reply, const std::string& text);

// The reply to one script message of the page. Holds a reference on the
// reply and its context; a reply let go unanswered is answered by WebKit
// itself, with undefined.
class ScriptReply : public PageReply {
  public:
    ScriptReply(JSCContext* context, WebKitScriptMessageReply* reply);
    ScriptReply(const ScriptReply&) = delete;
    ScriptReply& operator=(const ScriptReply&) = delete;
    ~ScriptReply() override;

    void answerText(const TextSlice& text) override;
    void answer(const TextSlice& piece, bool more) override;
    void answerNull() override;
    void fail(const std::string& text) override;

  private:
    GObjectPtr<JSCContext> context_;
    WebKitScriptMessageReply* reply_;
};

}  // namespace tessel
