/*
 * Chooses the moments of a clip to picture and the grid that holds them, by arithmetic alone.
 */
#include "media/pictures/preview_moments.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

constexpr int kMomentsPerLength = 50;          // one per 2 %
constexpr double kLongestGapSeconds = 10.0;    // long clips
constexpr double kShortestGapSeconds = 0.2;    // short clips

}  // namespace

std::vector<double> previewMoments(double durationSeconds) {
    if (!(durationSeconds > 0) || !std::isfinite(durationSeconds)) return {};
    int count = std::max(kMomentsPerLength,
                         static_cast<int>(std::ceil(durationSeconds / kLongestGapSeconds)));
    // The shortest gap wins over the wish for 50: 3 s allow 15, and 0.1 s still gets one. 700 s
    // get 70, 2000 s are held to 100.
    const int densest = std::max(1, static_cast<int>(durationSeconds / kShortestGapSeconds));
    count = std::clamp(std::min(count, densest), 1, kMostPreviewMoments);
    std::vector<double> moments;
    moments.reserve(count);
    for (int i = 0; i < count; ++i) moments.push_back(durationSeconds * i / count);
    return moments;
}

SheetGrid sheetGridFor(int count) {
    if (count <= 0) return {};
    // 25 pictures take 10 columns and (25 + 9) / 10 = 3 rows; 4 take one row of 4.
    const int columns = std::min(count, kPreviewSheetColumns);
    return {columns, (count + columns - 1) / columns};
}

}  // namespace tessel
