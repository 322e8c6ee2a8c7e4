#include "app/shell/web_call_bridge.h"

#include <memory>

#include "app/shell/interface_files.h"
#include "app/shell/main_thread.h"
#include "core/gobject_ptr.h"

namespace tessel {
namespace {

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
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        runOnMainThread([reply = reply_, context = context_] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    // Main thread only.
    void answer(CallOutcome outcome) {
        if (outcome.error) {
            replyFailure(reply_, *outcome.error);
            return;
        }
        // From counted bytes, the string is made several times faster than
        // from a C string (18 MB of clip list: a fifth of a second against
        // most of a second), and the text is not copied first.
        auto* text = new std::string(std::move(outcome.resultJson));
        GBytesPtr bytes(g_bytes_new_with_free_func(
            text->data(), text->size(),
            [](gpointer data) { delete static_cast<std::string*>(data); }, text));
        GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(context_, bytes.get()));
        webkit_script_message_reply_return_value(reply_, value.get());
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

}  // namespace

bool showsInterfacePage(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && g_str_has_prefix(uri, kStartPage);
}

WebCallBridge::WebCallBridge(WebKitWebView* view, CallDispatcher& dispatcher,
                             SubscriptionListener onSubscribed)
    : view_(view), dispatcher_(dispatcher), onSubscribed_(std::move(onSubscribed)) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), this);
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
        const auto& id = parsed["cancel"];
        dispatcher_.cancel(id.is_string() ? id.get<std::string>() : id.dump());
        GObjectPtr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(message)));
        webkit_script_message_reply_return_value(reply, none.get());
        return;
    }
    if (parsed.is_object() && parsed.contains("subscribed")) {
        const auto& name = parsed["subscribed"];
        if (name.is_string() && onSubscribed_) onSubscribed_(name.get<std::string>());
        GObjectPtr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(message)));
        webkit_script_message_reply_return_value(reply, none.get());
        return;
    }
    auto request = parseCallRequest(parsed);
    if (request.error) {
        replyFailure(reply, *request.error);
        return;
    }
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    dispatcher_.dispatch(std::move(request.value), [pending](CallOutcome outcome) {
        runOnMainThread([pending, outcome = std::move(outcome)]() mutable {
            pending->answer(std::move(outcome));
        });
    });
}

}  // namespace tessel
