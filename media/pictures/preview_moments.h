#pragma once

#include <vector>

namespace tessel {

// The moments a clip's preview sheet shows, in seconds from its start:
// evenly spaced, the first at 0. About one per 2 % of the length, at least
// one per 10 s of a long clip, never more than 100, and never closer than
// a fifth of a second (a 3 s clip gets 15, not 50 copies of few frames).
// None for a clip without a known positive length.
std::vector<double> previewMoments(double durationSeconds);

inline constexpr int kMostPreviewMoments = 100;
// Each picture of a sheet is this wide; its height keeps the clip's shape.
inline constexpr int kPreviewTileWidth = 160;
// Pictures per row of a sheet.
inline constexpr int kPreviewSheetColumns = 10;

// Rows and columns of a sheet of `count` pictures.
struct SheetGrid {
    int columns = 0;
    int rows = 0;
};
SheetGrid sheetGridFor(int count);

}  // namespace tessel
