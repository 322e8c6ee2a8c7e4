#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>

#include "core/error.h"
#include "core/gobject_ptr.h"

namespace tessel {

// One still picture of a clip and the clip's length, from one decoding pass.
struct ClipFrame {
    GObjectPtr<GdkPixbuf> picture;          // fits in maxEdge x maxEdge, aspect kept
    std::optional<double> durationSeconds;  // none when the clip does not say
};

// Decodes the clip at `path` with GStreamer and takes the frame at about a
// tenth of its length (past the black of a fade-in); when that frame is
// nearly uniform, the one at a quarter or at half the length that shows
// more. The picture is scaled down to fit in a square of `maxEdge` pixels
// (never up). Fails with a short text when the
// file holds no decodable picture or announces frames larger than 8K (told
// from the stream's caps, before anything is decoded); never waits longer
// than a few seconds per step. Decoders may still crash or blow up on a
// hostile file: the program calls this only in a child process
// (isolated_frame_grabber.h).
Result<ClipFrame> grabClipFrame(const std::string& path, int maxEdge);

}  // namespace tessel
