/*
 * Tests whether a rectangle overlaps a single monitor by enough to be grabbed; overlaps with
 * several monitors are not added up.
 */
#include "app/desktop/window_reach.h"

#include <algorithm>

namespace tessel {

bool frameReachable(const ScreenArea& frame, const std::vector<ScreenArea>& monitors) {
    const long long wantedWidth = std::min(kReachableSide, frame.width);
    const long long wantedHeight = std::min(kReachableSide, frame.height);
    if (wantedWidth <= 0 || wantedHeight <= 0) return false;
    return std::any_of(monitors.begin(), monitors.end(), [&](const ScreenArea& monitor) {
        const long long left = std::max(frame.x, monitor.x);
        const long long right = std::min(frame.x + frame.width, monitor.x + monitor.width);
        const long long top = std::max(frame.y, monitor.y);
        const long long bottom = std::min(frame.y + frame.height, monitor.y + monitor.height);
        // An 800 wide frame at x = -750 shows 50 - 0 = 50 pixels on a monitor starting at 0, under
        // 64, so it fails. Disjoint areas give a negative difference.
        return right - left >= wantedWidth && bottom - top >= wantedHeight;
    });
}

}  // namespace tessel
