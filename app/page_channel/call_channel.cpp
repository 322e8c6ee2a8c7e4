#include "app/page_channel/call_channel.h"

#include <malloc.h>

#include <atomic>
#include <deque>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "app/page_channel/reply_pieces.h"

namespace tessel {

namespace {

// Ids arrive as numbers or strings; the dispatcher knows them as text.
std::string callId(const nlohmann::json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}

// How often answers held for the page are looked at, to drop those it no
// longer asks for.
constexpr std::chrono::seconds kIdleAnswerSweep{5};
// How long no long answer must be written or held before the memory its
// pieces took goes back to the system.
constexpr std::chrono::seconds kQuietBeforeTrim{2};

}  // namespace

// One call on its way from the worker to the page. The worker's hand-overs
// share it; only `dropped` and `written` are touched off the main thread.
class CallInFlight {
  public:
    CallInFlight(std::unique_ptr<PageReply> reply, std::function<void(ChannelLoop::Work)> post,
                 std::string id)
        : id(std::move(id)), reply_(std::move(reply)), post_(std::move(post)) {}
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;
    // The last hand-over may end on the worker; the reply ends on the main
    // thread.
    ~CallInFlight() {
        post_([reply = std::shared_ptr<PageReply>(std::move(reply_))]() mutable { reply.reset(); });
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
        reply_->answer(first, true);
        answered_ = true;
    }

    // Main thread only. An outcome whose text was written whole: one string,
    // or pieces cut from it when it is long (reply_pieces.h).
    void answerWhole(HeldAnswers& held, CallOutcome outcome,
                     const std::vector<std::size_t>& starts) {
        answered_ = true;
        if (outcome.error) {
            reply_->fail(*outcome.error);
            return;
        }
        TextSlice text = TextSlice::whole(std::move(outcome.resultJson));
        if (starts.size() <= 1) {
            reply_->answerText(text);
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
    std::unique_ptr<PageReply> reply_;
    std::function<void(ChannelLoop::Work)> post_;
    bool answered_ = false;
};

// What the channel keeps between messages. Main thread only; shared with
// the hand-overs queued for it, which may run after the channel is gone.
struct ChannelCalls : std::enable_shared_from_this<ChannelCalls> {
    explicit ChannelCalls(ChannelLoop loop) : loop(std::move(loop)) {}
    ChannelCalls(const ChannelCalls&) = delete;
    ChannelCalls& operator=(const ChannelCalls&) = delete;

    ChannelLoop loop;
    HeldAnswers held;
    // Calls whose results are still being worked on, by id.
    std::unordered_map<std::string, std::weak_ptr<CallInFlight>> running;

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
        if (sweeping_ || held.heldCalls() == 0) return;
        sweeping_ = true;
        loop.repeat(kIdleAnswerSweep, [weak = weak_from_this()] {
            auto calls = weak.lock();
            if (!calls) return false;
            calls->held.dropIdle();
            if (calls->held.heldCalls() > 0) return true;
            calls->sweeping_ = false;
            return false;
        });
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
    // held for good. Once the channel is quiet, the free pages go back.
    void returnFreedMemoryWhenQuiet() {
        if (trimming_) return;
        trimming_ = true;
        loop.repeatWhenIdle(kQuietBeforeTrim, [weak = weak_from_this()] {
            auto calls = weak.lock();
            if (!calls) return false;
            if (calls->busyWithLongAnswers()) return true;
            calls->trimming_ = false;
            malloc_trim(0);
            return false;
        });
    }

    bool sweeping_ = false;
    bool trimming_ = false;
};

PageCallChannel::PageCallChannel(CallDispatcher& dispatcher, ChannelLoop loop,
                                 SubscriptionListener onSubscribed)
    : dispatcher_(dispatcher),
      loop_(loop),
      onSubscribed_(std::move(onSubscribed)),
      calls_(std::make_shared<ChannelCalls>(std::move(loop))) {}

PageCallChannel::~PageCallChannel() = default;

void PageCallChannel::pageGone() { calls_->dropAll("the page that made the call is gone"); }

void PageCallChannel::receive(std::string_view message, std::unique_ptr<PageReply> reply) {
    nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
    if (parsed.is_object() && parsed.contains("cancel")) {
        const std::string id = callId(parsed["cancel"]);
        calls_->drop(id, "call " + id + " was cancelled");
        dispatcher_.cancel(id);
        reply->answerNull();
        return;
    }
    if (parsed.is_object() && parsed.contains("next")) {
        calls_->held.takeNext(callId(parsed["next"]), std::move(reply));
        return;
    }
    if (parsed.is_object() && parsed.contains("subscribed")) {
        const auto& name = parsed["subscribed"];
        if (name.is_string() && onSubscribed_) onSubscribed_(name.get<std::string>());
        reply->answerNull();
        return;
    }
    auto request = parseCallRequest(parsed);
    if (request.error) {
        reply->fail(*request.error);
        return;
    }
    auto call = std::make_shared<CallInFlight>(std::move(reply), loop_.post, request.value.id);
    calls_->running.emplace(call->id, call);  // a repeated id is refused by the dispatcher
    // Both hand-overs come from the call's worker, pieces first, and run on
    // the main thread in the order they were queued. They hold the channel's
    // state weakly, so that it always ends on the main thread.
    std::weak_ptr<ChannelCalls> calls = calls_;
    auto pieces = [call, calls, post = loop_.post](std::string piece) {
        if (call->dropped) return false;
        call->written = true;
        post([call, calls, piece = std::move(piece)]() mutable {
            if (auto live = calls.lock()) live->pieceWritten(*call, std::move(piece));
        });
        return true;
    };
    auto answer = [call, calls, post = loop_.post](CallOutcome outcome) {
        // Cut here, on the worker, so that the main thread only carries.
        std::vector<std::size_t> starts{0};
        if (!outcome.error && !call->written) starts = replyPieceStarts(outcome.resultJson);
        post([call, calls, outcome = std::move(outcome), starts = std::move(starts)]() mutable {
            if (auto live = calls.lock()) live->finished(*call, std::move(outcome), starts);
        });
    };
    dispatcher_.dispatch(std::move(request.value), std::move(answer), std::move(pieces));
}

}  // namespace tessel
