#include "app/shell/web_call_bridge.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "app/shell/interface_files.h"
#include "app/shell/main_thread.h"
#include "app/shell/reply_pieces.h"
#include "core/gobject_ptr.h"

namespace tessel {

// A long answer's text and where its pieces begin (reply_pieces.h).
struct PiecedText {
    std::shared_ptr<const std::string> text;
    std::vector<std::size_t> starts;
    std::size_t next = 0;  // the piece the page takes next

    bool taken() const { return next >= starts.size(); }
};

// The pieces the page has yet to take, by call id. Main thread only.
struct HeldReplies {
    std::unordered_map<std::string, PiecedText> byCall;
};

namespace {

// Ids arrive as numbers or strings; the dispatcher knows them as text.
std::string callId(const nlohmann::json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}

// From counted bytes, the string is made several times faster than from a
// C string (18 MB of clip list: a fifth of a second against most of a
// second), and the text is not copied first.
JSCValue* stringValue(JSCContext* context, std::shared_ptr<const std::string> text,
                      std::size_t from, std::size_t to) {
    auto* keep = new std::shared_ptr<const std::string>(std::move(text));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        (*keep)->data() + from, to - from,
        [](gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); },
        keep));
    return jsc_value_new_string_from_bytes(context, bytes.get());
}

// The next piece as {"part": text, "more": whether pieces remain}.
JSCValue* takePiece(JSCContext* context, PiecedText& pieces) {
    const std::size_t from = pieces.starts[pieces.next++];
    const std::size_t to = pieces.taken() ? pieces.text->size() : pieces.starts[pieces.next];
    GObjectPtr<JSCValue> part(stringValue(context, pieces.text, from, to));
    GObjectPtr<JSCValue> more(jsc_value_new_boolean(context, !pieces.taken()));
    JSCValue* piece = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(piece, "part", part.get());
    jsc_value_object_set_property(piece, "more", more.get());
    return piece;
}

void replyNull(JSCValue* message, WebKitScriptMessageReply* reply) {
    GObjectPtr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, none.get());
}

// The page gets a failure's text through a C string, which would end at a
// NUL character: each one is shown as U+2400 (SYMBOL FOR NULL) instead, so
// the whole text arrives.
std::string failureText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (c == '\0') shown += "\u2400";
        else shown += c;
    }
    return shown;
}

void replyFailure(WebKitScriptMessageReply* reply, const std::string& text) {
    webkit_script_message_reply_return_error_message(reply, failureText(text).c_str());
}

// A reply that is owed to the page. Answered and released on the main
// thread, whichever thread lets go of it.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string id,
                 std::shared_ptr<HeldReplies> held)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))),
          id_(std::move(id)),
          held_(std::move(held)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        runOnMainThread([reply = reply_, context = context_] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    // Main thread only. pieceStarts as replyPieceStarts gives them for the
    // result's text.
    void answer(CallOutcome outcome, std::vector<std::size_t> pieceStarts) {
        if (outcome.error) {
            replyFailure(reply_, *outcome.error);
            return;
        }
        auto text = std::make_shared<const std::string>(std::move(outcome.resultJson));
        if (pieceStarts.size() <= 1) {
            GObjectPtr<JSCValue> value(stringValue(context_, text, 0, text->size()));
            webkit_script_message_reply_return_value(reply_, value.get());
            return;
        }
        PiecedText pieces{std::move(text), std::move(pieceStarts)};
        GObjectPtr<JSCValue> first(takePiece(context_, pieces));
        held_->byCall.insert_or_assign(id_, std::move(pieces));
        webkit_script_message_reply_return_value(reply_, first.get());
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::string id_;
    std::shared_ptr<HeldReplies> held_;
};

}  // namespace

bool showsInterfacePage(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && g_str_has_prefix(uri, kStartPage);
}

WebCallBridge::WebCallBridge(WebKitWebView* view, CallDispatcher& dispatcher,
                             SubscriptionListener onSubscribed)
    : view_(view),
      dispatcher_(dispatcher),
      onSubscribed_(std::move(onSubscribed)),
      held_(std::make_shared<HeldReplies>()) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

// A page that goes away takes none of the pieces held for it.
void WebCallBridge::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_STARTED) static_cast<WebCallBridge*>(self)->held_->byCall.clear();
}

gboolean WebCallBridge::onMessage(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<WebCallBridge*>(self)->handle(message, reply);
    return TRUE;
}

void WebCallBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    if (!showsInterfacePage(view_)) {
        webkit_script_message_reply_return_error_message(
            reply, "calls are served to the interface page only");
        return;
    }
    GCharPtr text(jsc_value_to_json(message, 0));
    nlohmann::json parsed = nlohmann::json::parse(text ? text.get() : "", nullptr, false);
    if (parsed.is_object() && parsed.contains("cancel")) {
        const std::string id = callId(parsed["cancel"]);
        if (held_->byCall.erase(id) == 0) dispatcher_.cancel(id);
        replyNull(message, reply);
        return;
    }
    if (parsed.is_object() && parsed.contains("next")) {
        const std::string id = callId(parsed["next"]);
        auto held = held_->byCall.find(id);
        if (held == held_->byCall.end()) {
            replyFailure(reply, "no answer pieces held for call " + id);
            return;
        }
        GObjectPtr<JSCValue> piece(takePiece(jsc_value_get_context(message), held->second));
        if (held->second.taken()) held_->byCall.erase(held);
        webkit_script_message_reply_return_value(reply, piece.get());
        return;
    }
    if (parsed.is_object() && parsed.contains("subscribed")) {
        const auto& name = parsed["subscribed"];
        if (name.is_string() && onSubscribed_) onSubscribed_(name.get<std::string>());
        replyNull(message, reply);
        return;
    }
    auto request = parseCallRequest(parsed);
    if (request.error) {
        replyFailure(reply, *request.error);
        return;
    }
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message),
                                                  request.value.id, held_);
    dispatcher_.dispatch(std::move(request.value), [pending](CallOutcome outcome) {
        // Cut here, on the worker, so that the main thread only carries.
        auto starts =
            outcome.error ? std::vector<std::size_t>{0} : replyPieceStarts(outcome.resultJson);
        runOnMainThread(
            [pending, outcome = std::move(outcome), starts = std::move(starts)]() mutable {
                pending->answer(std::move(outcome), std::move(starts));
            });
    });
}

}  // namespace tessel
