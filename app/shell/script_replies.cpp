#include "app/shell/script_replies.h"

namespace tessel {

// From counted bytes, the string is made several times faster than from a
// C string (18 MB of clip list: a fifth of a second against most of a
// second), and the text is not copied first.
JSCValue* sliceValue(JSCContext* context, const TextSlice& slice) {
    auto* keep = new std::shared_ptr<const std::string>(slice.text);
    GBytesPtr bytes(g_bytes_new_with_free_func(
        slice.text->data() + slice.from, slice.size(),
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

ScriptReply::ScriptReply(JSCContext* context, WebKitScriptMessageReply* reply)
    : context_(JSC_CONTEXT(g_object_ref(context))),
      reply_(webkit_script_message_reply_ref(reply)) {}

ScriptReply::~ScriptReply() { webkit_script_message_reply_unref(reply_); }

void ScriptReply::answerText(const TextSlice& text) {
    GObjectPtr<JSCValue> value(sliceValue(context_.get(), text));
    webkit_script_message_reply_return_value(reply_, value.get());
}

void ScriptReply::answer(const TextSlice& piece, bool more) {
    GObjectPtr<JSCValue> value(pieceValue(context_.get(), piece, more));
    webkit_script_message_reply_return_value(reply_, value.get());
}

void ScriptReply::answerNull() {
    GObjectPtr<JSCValue> none(jsc_value_new_null(context_.get()));
    webkit_script_message_reply_return_value(reply_, none.get());
}

void ScriptReply::fail(const std::string& text) { replyFailure(reply_, text); }

}  // namespace tessel
