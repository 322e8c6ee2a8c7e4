#pragma once

#include <vector>

namespace tessel {

// A rectangle of the screen, in pixels.
struct ScreenArea {
    long long x = 0;
    long long y = 0;
    long long width = 0;
    long long height = 0;
};

// How much of a window must lie on one monitor for a person to see it and
// take it by its title bar.
inline constexpr long long kReachableSide = 64;

// Whether a window covering `frame` would show at least kReachableSide
// pixels each way (or all of itself, when smaller) on one of the monitors. A
// remembered place that fails this (a monitor since unplugged, a smaller
// screen) is not used.
bool frameReachable(const ScreenArea& frame, const std::vector<ScreenArea>& monitors);

}  // namespace tessel
