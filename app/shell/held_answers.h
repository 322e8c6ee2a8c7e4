#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/error.h"

namespace tessel {

// A stretch of an answer's text, kept alive by the text it is cut from.
struct TextSlice {
    std::shared_ptr<const std::string> text;
    std::size_t from = 0;
    std::size_t to = 0;

    static TextSlice whole(std::string text);
};

// The slice as a page string.
JSCValue* sliceValue(JSCContext* context, const TextSlice& slice);

// The slice as the piece {"part": text, "more": more}.
JSCValue* pieceValue(JSCContext* context, const TextSlice& slice, bool more);

// Fails a script message with the text (NUL characters shown as U+2400).
void replyFailure(WebKitScriptMessageReply* reply, const std::string& text);

// The long answers the page takes piece by piece, by call id, after the
// first piece went out with the call's own reply. The worker may still be
// writing the later pieces: requests for pieces not yet written are held
// in order (with a reference on each reply) and answered as the pieces
// come, or failed when the writing fails or the call is dropped; a request
// beyond the last piece fails. Main thread only.
class HeldAnswers {
  public:
    HeldAnswers();
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;
    ~HeldAnswers();

    // Holds the pieces after the first; complete when no more will come.
    void hold(const std::string& id, std::deque<TextSlice> pieces, bool complete);

    // A piece written after the ones held; the last one comes with last.
    // Ignored when the call's pieces were dropped.
    void add(const std::string& id, TextSlice piece, bool last);

    // The writing failed: the requests for the next pieces fail with text.
    void fail(const std::string& id, const std::string& text);

    // Answers a request for the call's next piece not yet asked for, holds
    // it until that piece is written, or fails it when there is none to come.
    void takeNext(const std::string& id, JSCContext* context, WebKitScriptMessageReply* reply);

    // Forgets the call's pieces; a request held for one fails with reason.
    // Returns whether anything was held for the call.
    bool drop(const std::string& id, const std::string& reason);
    void dropAll(const std::string& reason);

  private:
    struct Answer;
    std::unordered_map<std::string, std::unique_ptr<Answer>> byCall_;
};

}  // namespace tessel
