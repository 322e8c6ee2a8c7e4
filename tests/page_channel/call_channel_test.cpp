/*
 * Drives the call channel as a page would: JSON messages go in through send(), each with a
 * RecordedReply, and the answers are read back as lines of one shared list. Work posted from a
 * worker waits in TestLoop until a test pumps it, so a test calls waitFor() before it looks at a
 * call's answer. Long answers are then fetched piece by piece with "next" messages, which name the
 * call by its id.
 */
#include "app/page_channel/call_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/bridge/json_pieces.h"

namespace tessel {

// A list whose text is written in pieces while it is made.
struct CountedList {
    int count = 0;
};

// stopped() is asked before each element, so a long list is given up as soon as its taker
// declines. finish() returns only the text not handed on yet.
Result<std::string> writeJsonPieces(const CountedList& list, JsonArrayPieces& pieces) {
    for (int i = 0; i < list.count && !pieces.stopped(); ++i)
        pieces.nextElement() += std::to_string(i);
    return {pieces.finish(), std::nullopt};
}

namespace {

using namespace std::chrono_literals;

// The test's thread is the main thread: work posted from it runs at once,
// work posted from a worker waits for pump().
class TestLoop {
  public:
    // The callbacks keep a pointer to this object, so it must outlive the channel. Repeated steps
    // are counted or ignored but not run, so no timed sweep happens here.
    ChannelLoop loop() {
        return ChannelLoop{
            .post = [this](ChannelLoop::Work work) { post(std::move(work)); },
            .repeat = [this](std::chrono::seconds, ChannelLoop::Step) { ++repeats; },
            .repeatWhenIdle = [](std::chrono::seconds, ChannelLoop::Step) {},
        };
    }

    // Runs queued work until `done` holds; false when it does not in time.
    template <class Done>
    bool pumpUntil(Done done) {
        // Set once for the whole wait, so work that runs in between does not start a new 10 s each
        // time.
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            std::unique_lock guard(lock_);
            // The condition also catches work queued before the wait began. A false result means
            // the queue was still empty at the limit.
            if (!queued_.wait_until(guard, limit, [this] { return !work_.empty(); })) return false;
            ChannelLoop::Work next = std::move(work_.front());
            work_.pop_front();
            // Released before the work runs; otherwise workers could not post until it had
            // finished.
            guard.unlock();
            next();
        }
        return true;
    }

    int repeats = 0;

  private:
    // Work from the main thread runs before post returns, and so overtakes whatever workers have
    // queued.
    void post(ChannelLoop::Work work) {
        if (std::this_thread::get_id() == main_) {
            work();
            return;
        }
        std::lock_guard guard(lock_);
        work_.push_back(std::move(work));
        queued_.notify_one();
    }

    // Taken at construction, so the loop must be built on the thread that later pumps it.
    const std::thread::id main_ = std::this_thread::get_id();
    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<ChannelLoop::Work> work_;
};

// What the page got, one line a reply: the text, "piece +" (more follow),
// "null", "failed: text", or "undefined" for a reply let go unanswered.
using Replies = std::vector<std::string>;

class RecordedReply : public PageReply {
  public:
    explicit RecordedReply(Replies& replies) : replies_(replies) {}
    // A reply let go without an answer still adds a line, so waitFor() counts it and the test
    // fails on the text instead of on a timeout.
    ~RecordedReply() override {
        if (!answered_) replies_.push_back("undefined");
    }
    void answerText(const TextSlice& text) override { record(slice(text)); }
    void answer(const TextSlice& piece, bool more) override {
        record(slice(piece) + (more ? " +" : ""));
    }
    void answerNull() override { record("null"); }
    void fail(const std::string& text) override { record("failed: " + text); }

  private:
    static std::string slice(const TextSlice& s) { return s.text->substr(s.from, s.size()); }
    void record(std::string line) {
        answered_ = true;
        replies_.push_back(std::move(line));
    }
    Replies& replies_;
    bool answered_ = false;
};

class CallChannel : public ::testing::Test {
  protected:
    CallChannel() {
        registry.add("Test", "Echo", [](std::string text) { return text; });
        registry.add("Test", "Fail", []() -> Error { return "it failed"; });
        // A list of numbers, written whole: long enough for three pieces.
        registry.add("Test", "Whole", [](int count) {
            std::vector<int> numbers(count);
            for (int i = 0; i < count; ++i) numbers[i] = i;
            return numbers;
        });
        // Returns the count alone; writeJsonPieces makes the text, so first pieces can leave
        // before the last number is written.
        registry.add("Test", "Written", [](int count) { return CountedList{count}; });
    }

    void send(const std::string& message) {
        channel.receive(message, std::make_unique<RecordedReply>(replies));
    }
    // Counts the replies since the start of the test, not the new ones: a second call is awaited
    // with 2.
    bool waitFor(std::size_t count) {
        return loop.pumpUntil([&] { return replies.size() >= count; });
    }

    // The order matters: channel is declared last and destroyed first, so a reply it still holds
    // can write its "undefined" into replies.
    Replies replies;
    std::vector<std::string> subscribed;
    TestLoop loop;
    ServiceRegistry registry;
    CallDispatcher dispatcher{registry};
    PageCallChannel channel{dispatcher, loop.loop(),
                            [this](const std::string& name) { subscribed.push_back(name); }};
};

TEST_F(CallChannel, AnswersACallWithItsResultOrItsError) {
    send(R"({"id": 1, "service": "Test", "method": "Echo", "args": ["hi"]})");
    ASSERT_TRUE(waitFor(1));
    // An id may be a string as well as a number, and "args" may be left out.
    send(R"({"id": "two", "service": "Test", "method": "Fail"})");
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(replies, (Replies{R"("hi")", "failed: it failed"}));
}

TEST_F(CallChannel, RefusesAMessageThatIsNoCall) {
    send("not json");
    ASSERT_TRUE(waitFor(1));
    // Only the start is compared, which leaves the wording of the error free.
    EXPECT_EQ(replies[0].rfind("failed: ", 0), 0u) << replies[0];
}

TEST_F(CallChannel, CutsALongWholeAnswerIntoPiecesTakenInOrder) {
    // About 2.9 MB of numbers: three pieces of at least a megabyte.
    send(R"({"id": 7, "service": "Test", "method": "Whole", "args": [400000]})");
    ASSERT_TRUE(waitFor(1));
    // The call's own reply carried the first piece, so two requests take the other two and the
    // third finds none left. Nothing is pumped here: pieces already cut are answered within
    // send().
    send(R"({"next": 7})");
    send(R"({"next": 7})");
    send(R"({"next": 7})");
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(loop.repeats, 1);  // the sweep of idle answers runs while they are held

    std::string whole;
    // The fourth line is the refusal and stays out. The " +" added by RecordedReply is cut off
    // again before the pieces are joined.
    for (int i = 0; i < 3; ++i) {
        const std::string& line = replies[i];
        const bool last = i == 2;
        ASSERT_EQ(line.substr(line.size() - (last ? 1 : 2)), last ? "]" : " +");
        whole += last ? line : line.substr(0, line.size() - 2);
    }
    const auto parsed = nlohmann::json::parse(whole);
    ASSERT_EQ(parsed.size(), 400000u);
    EXPECT_EQ(parsed.back(), 399999);
    EXPECT_EQ(replies[3], "failed: no answer pieces held for call 7");
}

TEST_F(CallChannel, HoldsARequestForAPieceUntilItIsWritten) {
    send(R"({"id": 3, "service": "Test", "method": "Written", "args": [400000]})");
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(replies[0].substr(0, 2), "[0");
    ASSERT_EQ(replies[0].substr(replies[0].size() - 2), " +");
    // Asked ahead of the writer: answered as the pieces come, in order.
    for (int i = 0; i < 3; ++i) send(R"({"next": 3})");
    ASSERT_TRUE(waitFor(4));
    // The first request ahead gets the second piece and the next one the third, whose "]" without
    // " +" marks the end. The last request is refused once no piece can follow.
    EXPECT_EQ(replies[3], "failed: no answer pieces held for call 3");
    EXPECT_EQ(replies[2].back(), ']');
}

TEST_F(CallChannel, CancelDropsTheAnswerAndItsPieces) {
    send(R"({"id": 5, "service": "Test", "method": "Whole", "args": [400000]})");
    ASSERT_TRUE(waitFor(1));
    send(R"({"cancel": 5})");
    send(R"({"next": 5})");
    // The first piece, the "null" that answers the cancel message itself, and the refusal of the
    // request after it.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[1], "null");
    EXPECT_EQ(replies[2], "failed: no answer pieces held for call 5");
}

TEST_F(CallChannel, APageThatGoesTakesNoneOfItsPieces) {
    send(R"({"id": 6, "service": "Test", "method": "Whole", "args": [400000]})");
    ASSERT_TRUE(waitFor(1));
    channel.pageGone();
    send(R"({"next": 6})");
    EXPECT_EQ(replies.back(), "failed: no answer pieces held for call 6");
}

TEST_F(CallChannel, TellsOfAFirstSubscriber) {
    send(R"({"subscribed": "clipsChanged"})");
    // A name that is no string is answered with null as well, but the subscriber callback is not
    // called for it.
    send(R"({"subscribed": 4})");
    EXPECT_EQ(replies, (Replies{"null", "null"}));
    EXPECT_EQ(subscribed, (std::vector<std::string>{"clipsChanged"}));
}

}  // namespace
}  // namespace tessel
