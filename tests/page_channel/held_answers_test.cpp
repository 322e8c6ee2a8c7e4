/*
 * Tests the store of answer pieces on its own, without a channel, threads or real time. hold()
 * puts in the first pieces of an answer, add() appends one more, and takeNext() serves one
 * request, which waits if its piece is still to come. The outcome is read from the recorded
 * replies and from the counts of held calls and bytes, while a clock moved by hand decides what is
 * idle or oldest.
 */
#include "app/page_channel/held_answers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tessel::HeldAnswerLimits;
using tessel::HeldAnswers;
using tessel::PieceRequest;
using tessel::TextSlice;

// What the page got for its requests, in the order they were answered:
// "piece text" (with " +" when more follow) or "failed: text".
using Replies = std::vector<std::string>;

// A request destroyed without an answer leaves no line, so one that is still waiting shows only as
// a missing reply.
class RecordedRequest : public PieceRequest {
  public:
    explicit RecordedRequest(Replies& replies) : replies_(replies) {}
    void answer(const TextSlice& piece, bool more) override {
        replies_.push_back(piece.text->substr(piece.from, piece.size()) + (more ? " +" : ""));
    }
    void fail(const std::string& text) override { replies_.push_back("failed: " + text); }

  private:
    Replies& replies_;
};

// A clock the test moves by hand.
struct TestClock {
    HeldAnswers::Clock::time_point now{};
    // The returned function reads this object at each call, so the store sees later changes of
    // now, and the clock must outlive the store.
    HeldAnswers::Now reader() {
        return [this] { return now; };
    }
};

class HeldAnswersTest : public ::testing::Test {
  protected:
    void ask(HeldAnswers& held, const std::string& id) {
        held.takeNext(id, std::make_unique<RecordedRequest>(replies));
    }
    static std::deque<TextSlice> pieces(std::initializer_list<std::string> texts) {
        std::deque<TextSlice> slices;
        for (const auto& text : texts) slices.push_back(TextSlice::whole(text));
        return slices;
    }

    // Each test's store is a local of its body and goes before these two, which its requests and
    // its clock reader refer to.
    Replies replies;
    TestClock clock;
};

TEST_F(HeldAnswersTest, PiecesGoInOrderRequestsAheadWaitForThemAndOnePastTheLastFails) {
    HeldAnswers held({}, clock.reader());
    held.hold("7", pieces({"a,"}), false);
    // The first request takes "a," at once and three wait. Then "b," answers the second and "c]"
    // the third, and as "c]" is the last piece, the fourth fails.
    for (int i = 0; i < 4; ++i) ask(held, "7");
    EXPECT_EQ(replies, Replies{"a, +"});
    EXPECT_TRUE(held.add("7", TextSlice::whole("b,"), false));
    EXPECT_TRUE(held.add("7", TextSlice::whole("c]"), true));
    EXPECT_EQ(replies, (Replies{"a, +", "b, +", "c]", "failed: no answer pieces held for call 7"}));
    EXPECT_EQ(held.heldCalls(), 0u);
    EXPECT_EQ(held.heldBytes(), 0u);
}

TEST_F(HeldAnswersTest, AnAnswerNotAskedForInTheIdleTimeIsDroppedAndALaterRequestSaysWhy) {
    HeldAnswers held(HeldAnswerLimits{16, 64 << 20, 30s}, clock.reader());
    held.hold("idle", pieces({"a,", "b,"}), false);
    held.hold("taken", pieces({"a,", "b,"}), false);
    held.hold("waiting", {}, false);
    clock.now += 20s;
    ask(held, "taken");
    ask(held, "waiting");  // waits for a piece still being written
    clock.now += 20s;
    // At 40 s "idle" has not been asked for since 0 s and goes; the other two were asked for at 20
    // s, within the 30 s allowed.
    held.dropIdle();
    EXPECT_EQ(held.heldCalls(), 2u);
    EXPECT_FALSE(held.add("idle", TextSlice::whole("c,"), false)) << "its writer may stop";
    // The one piece left of "taken"; "waiting" holds no text yet, and the refused "c," is not
    // counted.
    EXPECT_EQ(held.heldBytes(), 2u);
    ask(held, "idle");
    EXPECT_EQ(replies.back(),
              "failed: answer pieces of call idle were dropped: not asked for in 30 s");
    clock.now += 20s;
    // Both answers were last asked for 40 s ago. "taken" goes, while "waiting" is spared because a
    // request is still open on it.
    held.dropIdle();
    EXPECT_EQ(held.heldCalls(), 1u) << "the answer the page waits for stays";
    EXPECT_TRUE(held.add("waiting", TextSlice::whole("w]"), true));
    EXPECT_EQ(replies.back(), "w]");
}

TEST_F(HeldAnswersTest, BeyondTheCountOrTheBytesTheAnswersAskedForLeastRecentlyGo) {
    struct Case {
        const char* name;
        HeldAnswerLimits limits;
        size_t pieceBytes;  // two pieces an answer
        const char* reason;
    } cases[] = {
        {"count", {3, 64 << 20, 30s}, 10, "more than 3 answers held"},
        {"bytes", {16, 1 << 20, 30s}, 150 * 1024, "more than 1 MiB held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the list and the clock; each case moves the clock by only 4 s, so the 30
        // s limit plays no part.
        replies.clear();
        HeldAnswers held(c.limits, clock.reader());
        const std::string text(c.pieceBytes, 'x');
        for (const char* id : {"1", "2", "3"}) {
            held.hold(id, pieces({text, text}), false);
            // Gives each answer a time of its own, so which one is oldest is never a tie.
            clock.now += 1s;
        }
        ask(held, "1");  // the page takes the first again: "2" is now the oldest
        clock.now += 1s;
        // In the bytes case three answers of 300 KiB make 900, and the piece just taken leaves
        // 750. This one brings 1050 KiB, over the 1024 allowed, and dropping "2" leaves 750 again.
        held.hold("4", pieces({text, text}), false);
        EXPECT_EQ(held.heldCalls(), 3u);
        EXPECT_LE(held.heldBytes(), c.limits.maxBytes);
        ask(held, "2");
        EXPECT_EQ(replies.back(),
                  std::string("failed: answer pieces of call 2 were dropped: ") + c.reason);
        for (const char* id : {"3", "4"}) {
            ask(held, id);
            EXPECT_EQ(replies.back(), text + " +") << id;
        }
    }
}

TEST_F(HeldAnswersTest, OneAnswerLargerThanTheBytesIsKeptWhileItIsTheOnlyOne) {
    HeldAnswers held(HeldAnswerLimits{16, 1 << 20, 30s}, clock.reader());
    const std::string mib(1 << 20, 'x');
    held.hold("big", pieces({mib, mib}), false);
    EXPECT_TRUE(held.add("big", TextSlice::whole(mib), true));
    // Three times the limit: with no other answer to drop, even a further piece is accepted.
    EXPECT_EQ(held.heldBytes(), 3u << 20);
    ask(held, "big");
    EXPECT_EQ(replies.back().size(), mib.size() + 2);
}

TEST_F(HeldAnswersTest, ACancelledOrReloadedCallSaysNothingIsHeldEvenAfterALimitDroppedIt) {
    HeldAnswers held(HeldAnswerLimits{1, 64 << 20, 30s}, clock.reader());
    held.hold("1", pieces({"a,"}), false);
    clock.now += 1s;
    held.hold("2", pieces({"a,"}), false);  // drops "1" for the count
    EXPECT_TRUE(held.drop("2", "call 2 was cancelled"));
    // Also forgets why "1" was dropped; otherwise the request below would be told of the count
    // limit.
    held.dropAll("the page that made the call is gone");
    ask(held, "1");
    ask(held, "2");
    EXPECT_EQ(replies, (Replies{"failed: no answer pieces held for call 1",
                                "failed: no answer pieces held for call 2"}));
}

}  // namespace
