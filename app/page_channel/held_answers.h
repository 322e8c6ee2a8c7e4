#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/error.h"

namespace tessel {

// A stretch of an answer's text, kept alive by the text it is cut from.
struct TextSlice {
    std::shared_ptr<const std::string> text;
    std::size_t from = 0;
    std::size_t to = 0;

    static TextSlice whole(std::string text);
    std::size_t size() const { return to - from; }
};

// One request of the page for the next piece of an answer; answered once,
// with the piece or a failure. Destroyed unanswered only when the holder
// goes away.
class PieceRequest {
  public:
    virtual ~PieceRequest() = default;
    virtual void answer(const TextSlice& piece, bool more) = 0;
    virtual void fail(const std::string& text) = 0;
};

// What may be held for a page that asks for a long answer's first piece
// and not for the rest (a stuck or careless script): a long clip list is
// some tens of megabytes at most, and the page asks for the next piece
// while it parses the one at hand.
struct HeldAnswerLimits {
    std::size_t maxCalls = 16;
    std::size_t maxBytes = std::size_t(64) << 20;
    // An answer none of whose pieces was asked for this long is dropped.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
};

// The long answers the page takes piece by piece, by call id, after the
// first piece went out with the call's own reply. The worker may still be
// writing the later pieces: requests for pieces not yet written are held
// in order and answered as the pieces come, or failed when the writing
// fails or the call is dropped; a request beyond the last piece fails.
//
// Within the limits: beyond maxCalls answers or maxBytes of pieces, the
// answers asked for least recently are dropped (never the one asked for
// last), and an answer not asked for in idleTimeout is dropped by
// dropIdle(). A request for a piece of an answer dropped so says why.
// Main thread only.
class HeldAnswers {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit HeldAnswers(HeldAnswerLimits limits = {}, Now now = Clock::now);
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;
    ~HeldAnswers();

    // Holds the pieces after the first; complete when no more will come.
    void hold(const std::string& id, std::deque<TextSlice> pieces, bool complete);

    // A piece written after the ones held; the last one comes with last.
    // Returns false when the call's pieces are no longer held: the writer
    // may stop.
    bool add(const std::string& id, TextSlice piece, bool last);

    // The writing failed: the requests for the next pieces fail with text.
    void fail(const std::string& id, const std::string& text);

    // Answers a request for the call's next piece not yet asked for, holds
    // it until that piece is written, or fails it when there is none to come.
    void takeNext(const std::string& id, std::unique_ptr<PieceRequest> request);

    // Forgets the call's pieces; a request held for one fails with reason.
    // Returns whether anything was held for the call.
    bool drop(const std::string& id, const std::string& reason);
    void dropAll(const std::string& reason);

    // Drops the answers not asked for in the idle time.
    void dropIdle();

    std::size_t heldCalls() const { return byCall_.size(); }
    std::size_t heldBytes() const { return bytes_; }

  private:
    struct Answer;
    using Calls = std::unordered_map<std::string, std::unique_ptr<Answer>>;

    void erase(Calls::iterator found);
    // Drops held answers until the count and the bytes are within limits.
    void keepWithinLimits();
    void dropForGood(Calls::iterator found, const std::string& reason);

    HeldAnswerLimits limits_;
    Now now_;
    Calls byCall_;
    std::size_t bytes_ = 0;
    // Why the latest answers dropped for the limits went, by call id, so
    // that the page's next request learns it; a few only.
    std::deque<std::pair<std::string, std::string>> dropReasons_;
};

}  // namespace tessel
