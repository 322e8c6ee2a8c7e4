/*
 * Checks which window frames count as reachable on a fixed pair of monitors, by running a table of
 * frames through frameReachable, and that nothing is reachable when there are no monitors.
 */
#include "app/desktop/window_reach.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

struct ReachCase {
    const char* name;
    ScreenArea frame;
    bool reachable;
};

// Two monitors side by side, the right one lower and smaller.
const std::vector<ScreenArea> kMonitors = {{0, 0, 1920, 1080}, {1920, 200, 1280, 800}};

class WindowReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(WindowReach, NeedsEnoughOfTheWindowOnOneMonitor) {
    EXPECT_EQ(frameReachable(GetParam().frame, kMonitors), GetParam().reachable);
}

// Frames are x, y, width, height. Hanging off the top left leaves -960 + 1024 = 64 by -700 + 768 =
// 68 pixels visible, which is enough; the sliver leaves only 24 across. A 40 by 30 window wholly
// inside still passes, so the need shrinks with the window.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowReach,
    ::testing::Values(ReachCase{"inside", {100, 100, 1024, 768}, true},
                      ReachCase{"on_the_second", {2000, 300, 800, 600}, true},
                      ReachCase{"across_both", {1500, 250, 1024, 768}, true},
                      ReachCase{"hanging_off_the_top_left", {-960, -700, 1024, 768}, true},
                      ReachCase{"only_a_sliver_left", {-1000, 100, 1024, 768}, false},
                      ReachCase{"above_the_second", {2000, -600, 800, 600}, false},
                      ReachCase{"far_away", {5000, 5000, 1024, 768}, false},
                      ReachCase{"left_of_everything", {-3000, 0, 1024, 768}, false},
                      ReachCase{"small_and_inside", {10, 10, 40, 30}, true},
                      ReachCase{"empty", {10, 10, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowReach, NoMonitorsReachNothing) { EXPECT_FALSE(frameReachable({0, 0, 800, 600}, {})); }

}  // namespace
}  // namespace tessel
