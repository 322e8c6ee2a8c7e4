#pragma once

#include <string>
#include <vector>

#include "core/error.h"

namespace tessel {

// The pictures of a clip's preview sheet before they are packed: one per
// moment of previewMoments(durationSeconds), each tileWidth x tileHeight
// pixels of RGB with rows packed, one after another in `pixels`.
struct PreviewTiles {
    int tileWidth = 0;
    int tileHeight = 0;
    double durationSeconds = 0;
    std::vector<double> times;
    std::string pixels;
};

// The tallest picture of a sheet (a portrait clip's): four times its width.
inline constexpr int kMostPreviewTileHeight = 640;

// Decodes the clip at `path` with GStreamer, key frames only: each moment
// shows the key frame at or before it, decoded alone, never the frames
// between. The pipeline seeks once per key frame that some moment shows, not
// once per moment: where key frames lie further apart than the moments, it
// reads on to the next key frame and gives the picture to every moment
// before it. Fails with a short text when the clip holds no picture or does
// not tell its length. Decoders may crash on a hostile file: the program
// calls this only in a child process (isolated_frame_grabber.h).
Result<PreviewTiles> grabPreviewTiles(const std::string& path);

}  // namespace tessel
