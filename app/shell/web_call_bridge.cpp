#include "app/shell/web_call_bridge.h"

#include <malloc.h>

#include <atomic>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/shell/held_answers.h"
#include "app/shell/interface_files.h"
#include "app/shell/main_thread.h"
#include "app/shell/reply_pieces.h"
#include "app/shell/script_replies.h"
#include "core/gobject_ptr.h"

namespace tessel {

namespace {

// Ids arrive as numbers or strings; the dispatcher knows them as text.
std::string callId(const nlohmann::json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}

void replyNull(JSCValue* message, WebKitScriptMessageReply* reply) {
    GObjectPtr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, none.get());
}

}  // namespace

// One call on its way from the worker to the page. The worker's hand-overs
// share it; only `dropped` and `written` are touched off the main thread.
class CallInFlight {
  public:
    CallInFlight(WebKitScriptMessageReply* reply, JSCContext* context, std::string id)
        : id(std::move(id)),
          reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;
    // An unanswered reply is answered by WebKit itself, with undefined.
    ~CallInFlight() {
        runOnMainThread([reply = reply_, context = context_] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    const std::string id;
    // The page has gone or cancelled the call: the worker stops writing.
    std::atomic<bool> dropped{false};
    // Pieces were handed on while the result was being written (worker).
    std::atomic<bool> written{false};

    // Main thread only. The first piece of a long answer goes out with the
    // call's own reply; the rest are held for the page to take.
    void answerPieces(HeldAnswers& held, std::deque<TextSlice> pieces, bool complete) {
        TextSlice first = std::move(pieces.front());
        pieces.pop_front();
        held.hold(id, std::move(pieces), complete);
        GObjectPtr<JSCValue> value(pieceValue(context_, first, true));
        webkit_script_message_reply_return_value(reply_, value.get());
        answered_ = true;
    }

    // Main thread only. An outcome whose text was written whole: one string,
    // or pieces cut from it when it is long (reply_pieces.h).
    void answerWhole(HeldAnswers& held, CallOutcome outcome,
                     const std::vector<std::size_t>& starts) {
        answered_ = true;
        if (outcome.error) {
            replyFailure(reply_, *outcome.error);
            return;
        }
        TextSlice text = TextSlice::whole(std::move(outcome.resultJson));
        if (starts.size() <= 1) {
            GObjectPtr<JSCValue> value(sliceValue(context_, text));
            webkit_script_message_reply_return_value(reply_, value.get());
            return;
        }
        std::deque<TextSlice> pieces;
        for (std::size_t i = 0; i < starts.size(); ++i)
            pieces.push_back(
                TextSlice{text.text, starts[i], i + 1 < starts.size() ? starts[i + 1] : text.to});
        answerPieces(held, std::move(pieces), true);
    }

    bool answered() const { return answered_; }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool answered_ = false;
};

// How often answers held for the page are looked at, to drop those it no
// longer asks for.
constexpr guint kIdleAnswerSweepSeconds = 5;
// How long no long answer must be written or held before the memory its
// pieces took goes back to the system.
constexpr guint kQuietSecondsBeforeTrim = 2;

// What the bridge keeps between messages. Main thread only; shared with the
// hand-overs queued for it, which may run after the bridge is gone.
struct BridgeCalls : std::enable_shared_from_this<BridgeCalls> {
    HeldAnswers held;
    // Calls whose results are still being worked on, by id.
    std::unordered_map<std::string, std::weak_ptr<CallInFlight>> running;

    BridgeCalls() = default;
    BridgeCalls(const BridgeCalls&) = delete;
    BridgeCalls& operator=(const BridgeCalls&) = delete;
    ~BridgeCalls() {
        if (sweep_) g_source_remove(sweep_);
        if (trim_) g_source_remove(trim_);
    }

    void forget(const CallInFlight& call) {
        auto found = running.find(call.id);
        if (found != running.end() && found->second.lock().get() == &call) running.erase(found);
    }

    // The call's pieces are no longer held (the page cancelled them, or let
    // them lie): its writer stops at its next piece.
    void stopWriting(CallInFlight& call) {
        call.dropped = true;
        forget(call);
    }

    // A piece written while the worker goes on writing: never the last.
    void pieceWritten(CallInFlight& call, std::string piece) {
        if (call.dropped) return;
        if (!call.answered()) {
            call.answerPieces(held, {TextSlice::whole(std::move(piece))}, false);
            sweepWhileHeld();
            returnFreedMemoryWhenQuiet();
            return;
        }
        if (!held.add(call.id, TextSlice::whole(std::move(piece)), false)) stopWriting(call);
    }

    void finished(CallInFlight& call, CallOutcome outcome, const std::vector<std::size_t>& starts) {
        forget(call);
        if (call.dropped) return;
        if (!call.answered()) {
            call.answerWhole(held, std::move(outcome), starts);
            sweepWhileHeld();
            if (starts.size() > 1) returnFreedMemoryWhenQuiet();
            return;
        }
        // The first pieces went out: the page learns the end with its next
        // request, the last piece or the failure.
        if (outcome.error)
            held.fail(call.id, *outcome.error);
        else
            held.add(call.id, TextSlice::whole(std::move(outcome.resultJson)), true);
    }

    void drop(const std::string& id, const std::string& reason) {
        auto found = running.find(id);
        if (found != running.end()) {
            if (auto call = found->second.lock()) call->dropped = true;
            running.erase(found);
        }
        held.drop(id, reason);
        returnFreedMemoryWhenQuiet();
    }

    void dropAll(const std::string& reason) {
        for (auto& [id, weak] : running)
            if (auto call = weak.lock()) call->dropped = true;
        running.clear();
        held.dropAll(reason);
    }

  private:
    // Drops the answers the page no longer asks for, every few seconds
    // while any is held.
    void sweepWhileHeld() {
        if (sweep_ || held.heldCalls() == 0) return;
        sweep_ = g_timeout_add_seconds_full(
            G_PRIORITY_DEFAULT, kIdleAnswerSweepSeconds,
            [](gpointer data) -> gboolean {
                auto calls = static_cast<std::weak_ptr<BridgeCalls>*>(data)->lock();
                if (!calls) return G_SOURCE_REMOVE;
                calls->held.dropIdle();
                if (calls->held.heldCalls() > 0) return G_SOURCE_CONTINUE;
                calls->sweep_ = 0;
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<BridgeCalls>(weak_from_this()),
            [](gpointer data) { delete static_cast<std::weak_ptr<BridgeCalls>*>(data); });
    }

    // Whether a long answer is being written or waits to be taken.
    bool busyWithLongAnswers() {
        if (held.heldCalls() > 0) return true;
        for (auto& [id, weak] : running)
            if (auto call = weak.lock(); call && call->written) return true;
        return false;
    }

    // The pieces of long answers are strings of a megabyte made on the
    // workers. Once freed, glibc keeps them in the workers' arenas (its
    // mmap threshold grows past their size after the first is freed): a
    // storm of cancelled or unanswered lists left hundreds of megabytes
    // held for good. Once the bridge is quiet, the free pages go back.
    void returnFreedMemoryWhenQuiet() {
        if (trim_) return;
        trim_ = g_timeout_add_seconds_full(
            G_PRIORITY_LOW, kQuietSecondsBeforeTrim,
            [](gpointer data) -> gboolean {
                auto calls = static_cast<std::weak_ptr<BridgeCalls>*>(data)->lock();
                if (!calls) return G_SOURCE_REMOVE;
                if (calls->busyWithLongAnswers()) return G_SOURCE_CONTINUE;
                calls->trim_ = 0;
                malloc_trim(0);
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<BridgeCalls>(weak_from_this()),
            [](gpointer data) { delete static_cast<std::weak_ptr<BridgeCalls>*>(data); });
    }

    guint sweep_ = 0;
    guint trim_ = 0;
};

bool showsInterfacePage(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && g_str_has_prefix(uri, kStartPage);
}

WebCallBridge::WebCallBridge(WebKitWebView* view, CallDispatcher& dispatcher,
                             SubscriptionListener onSubscribed)
    : view_(view),
      dispatcher_(dispatcher),
      onSubscribed_(std::move(onSubscribed)),
      calls_(std::make_shared<BridgeCalls>()) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

// A page that goes away takes none of the pieces held for it, and nothing
// more is written for its calls.
void WebCallBridge::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_STARTED)
        static_cast<WebCallBridge*>(self)->calls_->dropAll("the page that made the call is gone");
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
        calls_->drop(id, "call " + id + " was cancelled");
        dispatcher_.cancel(id);
        replyNull(message, reply);
        return;
    }
    if (parsed.is_object() && parsed.contains("next")) {
        calls_->held.takeNext(callId(parsed["next"]), std::make_unique<ScriptPieceRequest>(
                                                          jsc_value_get_context(message), reply));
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
    auto call =
        std::make_shared<CallInFlight>(reply, jsc_value_get_context(message), request.value.id);
    calls_->running.emplace(call->id, call);  // a repeated id is refused by the dispatcher
    // Both hand-overs come from the call's worker, pieces first, and run on
    // the main thread in the order they were queued. They hold the bridge's
    // state weakly, so that it always ends on the main thread.
    std::weak_ptr<BridgeCalls> calls = calls_;
    auto pieces = [call, calls](std::string piece) {
        if (call->dropped) return false;
        call->written = true;
        runOnMainThread([call, calls, piece = std::move(piece)]() mutable {
            if (auto live = calls.lock()) live->pieceWritten(*call, std::move(piece));
        });
        return true;
    };
    auto answer = [call, calls](CallOutcome outcome) {
        // Cut here, on the worker, so that the main thread only carries.
        std::vector<std::size_t> starts{0};
        if (!outcome.error && !call->written) starts = replyPieceStarts(outcome.resultJson);
        runOnMainThread(
            [call, calls, outcome = std::move(outcome), starts = std::move(starts)]() mutable {
                if (auto live = calls.lock()) live->finished(*call, std::move(outcome), starts);
            });
    };
    dispatcher_.dispatch(std::move(request.value), std::move(answer), std::move(pieces));
}

}  // namespace tessel
