#include "app/shell/held_answers.h"

#include "core/gobject_ptr.h"

namespace tessel {

struct HeldAnswers::Answer {
    std::string id;
    std::deque<TextSlice> ready;  // written, not yet taken
    bool complete = false;        // the last piece is among `ready`
    Error failure;                // the writing failed after pieces went out
    // Requests that came before their pieces were written, in order, each
    // with its context. The page asks for a few pieces ahead.
    struct Request {
        WebKitScriptMessageReply* reply;
        GObjectPtr<JSCContext> context;
    };
    std::deque<Request> waiting;

    bool exhausted() const { return complete && ready.empty(); }

    void answerNext(JSCContext* context, WebKitScriptMessageReply* reply) {
        TextSlice next = std::move(ready.front());
        ready.pop_front();
        GObjectPtr<JSCValue> piece(pieceValue(context, next, !exhausted()));
        webkit_script_message_reply_return_value(reply, piece.get());
    }

    // Answers the held requests with the pieces written so far; once the
    // last piece went out, a request beyond it learns there is no more.
    // With a failure, every held request fails with its text.
    void releaseWaiting(const Error& failureText) {
        while (!waiting.empty()) {
            if (!failureText && ready.empty() && !complete) return;
            Request request = std::move(waiting.front());
            waiting.pop_front();
            if (failureText)
                replyFailure(request.reply, *failureText);
            else if (ready.empty())
                replyFailure(request.reply, "no answer pieces held for call " + id);
            else
                answerNext(request.context.get(), request.reply);
            webkit_script_message_reply_unref(request.reply);
        }
    }
};

TextSlice TextSlice::whole(std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    const std::size_t size = shared->size();
    return TextSlice{std::move(shared), 0, size};
}

// From counted bytes, the string is made several times faster than from a
// C string (18 MB of clip list: a fifth of a second against most of a
// second), and the text is not copied first.
JSCValue* sliceValue(JSCContext* context, const TextSlice& slice) {
    auto* keep = new std::shared_ptr<const std::string>(slice.text);
    GBytesPtr bytes(g_bytes_new_with_free_func(
        slice.text->data() + slice.from, slice.to - slice.from,
        [](gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); },
        keep));
    return jsc_value_new_string_from_bytes(context, bytes.get());
}

JSCValue* pieceValue(JSCContext* context, const TextSlice& slice, bool more) {
    GObjectPtr<JSCValue> part(sliceValue(context, slice));
    GObjectPtr<JSCValue> moreValue(jsc_value_new_boolean(context, more));
    JSCValue* piece = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(piece, "part", part.get());
    jsc_value_object_set_property(piece, "more", moreValue.get());
    return piece;
}

// The page gets a failure's text through a C string, which would end at a
// NUL character: each one is shown as U+2400 (SYMBOL FOR NULL) instead, so
// the whole text arrives.
void replyFailure(WebKitScriptMessageReply* reply, const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            shown += "\u2400";
        else
            shown += c;
    }
    webkit_script_message_reply_return_error_message(reply, shown.c_str());
}

HeldAnswers::HeldAnswers() = default;

HeldAnswers::~HeldAnswers() { dropAll("the call bridge is closing"); }

void HeldAnswers::hold(const std::string& id, std::deque<TextSlice> pieces, bool complete) {
    drop(id, "call " + id + " was asked again");
    auto answer = std::make_unique<Answer>();
    answer->id = id;
    answer->ready = std::move(pieces);
    answer->complete = complete;
    byCall_.emplace(id, std::move(answer));
}

void HeldAnswers::add(const std::string& id, TextSlice piece, bool last) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) return;
    Answer& answer = *found->second;
    answer.ready.push_back(std::move(piece));
    answer.complete = last;
    answer.releaseWaiting(std::nullopt);
    if (answer.exhausted()) byCall_.erase(found);
}

void HeldAnswers::fail(const std::string& id, const std::string& text) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) return;
    Answer& answer = *found->second;
    if (!answer.waiting.empty()) {
        answer.releaseWaiting(text);
        byCall_.erase(found);
        return;
    }
    answer.failure = text;
}

void HeldAnswers::takeNext(const std::string& id, JSCContext* context,
                           WebKitScriptMessageReply* reply) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) {
        replyFailure(reply, "no answer pieces held for call " + id);
        return;
    }
    Answer& answer = *found->second;
    if (answer.waiting.empty() && !answer.ready.empty()) {
        answer.answerNext(context, reply);
        if (answer.exhausted()) byCall_.erase(found);
        return;
    }
    if (answer.failure) {
        replyFailure(reply, *answer.failure);
        byCall_.erase(found);
        return;
    }
    answer.waiting.push_back({webkit_script_message_reply_ref(reply),
                              GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
}

bool HeldAnswers::drop(const std::string& id, const std::string& reason) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) return false;
    found->second->releaseWaiting(reason);
    byCall_.erase(found);
    return true;
}

void HeldAnswers::dropAll(const std::string& reason) {
    for (auto& [id, answer] : byCall_) answer->releaseWaiting(reason);
    byCall_.clear();
}

}  // namespace tessel
