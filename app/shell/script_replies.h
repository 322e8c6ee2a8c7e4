#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "app/shell/held_answers.h"
#include "core/gobject_ptr.h"

namespace tessel {

// How answers go back to the page's script messages. Main thread only.

// The slice as a page string.
JSCValue* sliceValue(JSCContext* context, const TextSlice& slice);

// The slice as the piece {"part": text, "more": more}.
JSCValue* pieceValue(JSCContext* context, const TextSlice& slice, bool more);

// Fails a script message with the text (NUL characters shown as U+2400).
void replyFailure(WebKitScriptMessageReply* reply, const std::string& text);

// A page's {"next": id} message, held until its piece is written. Holds a
// reference on the reply and its context; a reply let go unanswered is
// answered by WebKit itself, with undefined.
class ScriptPieceRequest : public PieceRequest {
  public:
    ScriptPieceRequest(JSCContext* context, WebKitScriptMessageReply* reply);
    ScriptPieceRequest(const ScriptPieceRequest&) = delete;
    ScriptPieceRequest& operator=(const ScriptPieceRequest&) = delete;
    ~ScriptPieceRequest() override;

    void answer(const TextSlice& piece, bool more) override;
    void fail(const std::string& text) override;

  private:
    GObjectPtr<JSCContext> context_;
    WebKitScriptMessageReply* reply_;
};

}  // namespace tessel
