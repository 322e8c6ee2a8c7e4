/*
 * Matches pieces of long answers, as a writer delivers them, with the requests of a reader that
 * takes them in order. An entry starts with hold(), grows through add() and shrinks through
 * takeNext(); whichever side is ahead leaves its pieces or its requests queued in the entry. The
 * entry goes once its last piece is taken, its failure is told or it is dropped. The byte total
 * over the entries is kept in step with every change, because the size limit is judged by it.
 * Drops for the limits or for idleness also leave a reason behind, which a later request for that
 * call receives.
 */
#include "app/page_channel/held_answers.h"

#include <algorithm>

namespace tessel {
namespace {

// Beyond this the oldest reason is forgotten, and a request for that call gets the plain text that
// nothing is held.
constexpr std::size_t kDropReasonsKept = 64;

std::string noPiecesHeld(const std::string& id) { return "no answer pieces held for call " + id; }

std::string droppedText(const std::string& id, const std::string& why) {
    return "answer pieces of call " + id + " were dropped: " + why;
}

}  // namespace

// Between calls `ready` and `waiting` are never both filled: a request queues only when no piece
// is ready, and a new piece goes to the queued requests first.
struct HeldAnswers::Answer {
    std::string id;
    std::deque<TextSlice> ready;  // written, not yet taken
    std::size_t bytes = 0;        // of `ready`
    bool complete = false;        // the last piece is among `ready`
    Error failure;                // the writing failed after pieces went out
    // Requests that came before their pieces were written, in order. The
    // page asks for a few pieces ahead.
    std::deque<std::unique_ptr<PieceRequest>> waiting;
    Clock::time_point lastAsked;

    bool exhausted() const { return complete && ready.empty(); }

    void push(TextSlice piece) {
        bytes += piece.size();
        ready.push_back(std::move(piece));
    }

    void answerNext(PieceRequest& request) {
        TextSlice next = std::move(ready.front());
        ready.pop_front();
        bytes -= next.size();
        // Judged after the piece is taken out: the last ready piece still says more while the
        // writer is not done, so the page asks again and learns the end or the failure.
        request.answer(next, !exhausted());
    }

    // Answers the held requests with the pieces written so far; once the
    // last piece went out, a request beyond it learns there is no more.
    // With a failure, every held request fails with its text.
    void releaseWaiting(const Error& failureText) {
        while (!waiting.empty()) {
            // The remaining requests stay queued, since a later piece or a failure can still
            // answer them.
            if (!failureText && ready.empty() && !complete) return;
            std::unique_ptr<PieceRequest> request = std::move(waiting.front());
            waiting.pop_front();
            if (failureText)
                request->fail(*failureText);
            else if (ready.empty())
                request->fail(noPiecesHeld(id));
            else
                answerNext(*request);
        }
    }
};

TextSlice TextSlice::whole(std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    // Read before the move below: the braces are evaluated left to right, so `shared` would
    // already be null there.
    const std::size_t size = shared->size();
    return TextSlice{std::move(shared), 0, size};
}

HeldAnswers::HeldAnswers(HeldAnswerLimits limits, Now now)
    : limits_(limits), now_(std::move(now)) {}

HeldAnswers::~HeldAnswers() { dropAll("the call bridge is closing"); }

// Takes off only the bytes still in `ready`; the callers must have settled the waiting requests,
// which are destroyed with the entry.
void HeldAnswers::erase(Calls::iterator found) {
    bytes_ -= found->second->bytes;
    byCall_.erase(found);
}

void HeldAnswers::dropForGood(Calls::iterator found, const std::string& why) {
    // Copied, because erasing the entry destroys the key it refers to.
    const std::string id = found->first;
    const std::string text = droppedText(id, why);
    found->second->releaseWaiting(text);
    erase(found);
    dropReasons_.emplace_back(id, text);
    if (dropReasons_.size() > kDropReasonsKept) dropReasons_.pop_front();
}

void HeldAnswers::hold(const std::string& id, std::deque<TextSlice> pieces, bool complete) {
    // Clears an older entry under the same id and its remembered drop reason, so that neither is
    // mistaken for the new answer's.
    drop(id, "call " + id + " was asked again");
    auto answer = std::make_unique<Answer>();
    answer->id = id;
    for (TextSlice& piece : pieces) answer->push(std::move(piece));
    answer->complete = complete;
    answer->lastAsked = now_();
    bytes_ += answer->bytes;
    byCall_.emplace(id, std::move(answer));
    keepWithinLimits();
}

bool HeldAnswers::add(const std::string& id, TextSlice piece, bool last) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) return false;
    Answer& answer = *found->second;
    const std::size_t before = answer.bytes;
    answer.push(std::move(piece));
    answer.complete = last;
    answer.releaseWaiting(std::nullopt);
    // Added before subtracting, so the total does not dip below zero on the way. A piece handed
    // straight to a waiting request leaves it unchanged.
    bytes_ += answer.bytes;
    bytes_ -= before;
    // Nothing is left waiting here: with the last piece written, releaseWaiting() has failed the
    // requests beyond it.
    if (answer.exhausted()) {
        erase(found);
        return true;
    }
    keepWithinLimits();
    // Keeping within the limits may have dropped this very answer, and the writer must then hear
    // that it can stop.
    return byCall_.contains(id);
}

void HeldAnswers::fail(const std::string& id, const std::string& text) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) return;
    Answer& answer = *found->second;
    // Waiting requests mean no piece is ready, so the failure can be told at once. Otherwise it is
    // stored, and takeNext() reports it after the pieces already written have been taken.
    if (!answer.waiting.empty()) {
        answer.releaseWaiting(text);
        erase(found);
        return;
    }
    answer.failure = text;
}

void HeldAnswers::takeNext(const std::string& id, std::unique_ptr<PieceRequest> request) {
    auto found = byCall_.find(id);
    if (found == byCall_.end()) {
        auto reason = std::find_if(dropReasons_.rbegin(), dropReasons_.rend(),
                                   [&](const auto& dropped) { return dropped.first == id; });
        request->fail(reason != dropReasons_.rend() ? reason->second : noPiecesHeld(id));
        return;
    }
    Answer& answer = *found->second;
    answer.lastAsked = now_();
    if (answer.waiting.empty() && !answer.ready.empty()) {
        const std::size_t before = answer.bytes;
        answer.answerNext(*request);
        bytes_ -= before - answer.bytes;
        if (answer.exhausted()) erase(found);
        return;
    }
    if (answer.failure) {
        request->fail(*answer.failure);
        erase(found);
        return;
    }
    answer.waiting.push_back(std::move(request));
}

bool HeldAnswers::drop(const std::string& id, const std::string& reason) {
    // A call dropped on request leaves no reason behind; a later request for it gets the plain
    // text.
    std::erase_if(dropReasons_, [&](const auto& dropped) { return dropped.first == id; });
    auto found = byCall_.find(id);
    if (found == byCall_.end()) return false;
    found->second->releaseWaiting(reason);
    erase(found);
    return true;
}

void HeldAnswers::dropAll(const std::string& reason) {
    for (auto& [id, answer] : byCall_) answer->releaseWaiting(reason);
    byCall_.clear();
    bytes_ = 0;
    // Call ids start again with a new page.
    dropReasons_.clear();
}

void HeldAnswers::dropIdle() {
    const Clock::time_point now = now_();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.idleTimeout);
    for (auto it = byCall_.begin(); it != byCall_.end();) {
        // Taken before the drop, which invalidates only the iterator of the erased entry.
        auto next = std::next(it);
        const Answer& answer = *it->second;
        // An answer with a request waiting is held up by its writer, not by the page, so it does
        // not count as idle.
        if (answer.waiting.empty() && now - answer.lastAsked >= limits_.idleTimeout)
            dropForGood(it, "not asked for in " + std::to_string(seconds.count()) + " s");
        it = next;
    }
}

void HeldAnswers::keepWithinLimits() {
    for (;;) {
        const bool tooMany = byCall_.size() > limits_.maxCalls;
        const bool tooLarge = bytes_ > limits_.maxBytes;
        // The last entry stays even when it alone exceeds the byte limit.
        if (byCall_.size() <= 1 || (!tooMany && !tooLarge)) return;
        // An answer the page waits for is being taken: it goes last.
        auto asked = [](const Answer& answer) {
            // Sorts false before true: an answer with no request waiting, asked for at 5 s, is
            // dropped before one with a request waiting since 1 s.
            return std::pair(!answer.waiting.empty(), answer.lastAsked);
        };
        auto oldest = std::min_element(byCall_.begin(), byCall_.end(), [&](auto& a, auto& b) {
            return asked(*a.second) < asked(*b.second);
        });
        dropForGood(oldest,
                    tooMany ? "more than " + std::to_string(limits_.maxCalls) + " answers held"
                            : "more than " + std::to_string(limits_.maxBytes >> 20) + " MiB held");
    }
}

}  // namespace tessel
