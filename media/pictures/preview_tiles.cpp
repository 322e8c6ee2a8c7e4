#include "media/pictures/preview_tiles.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>

#include "core/gobject_ptr.h"
#include "media/pictures/decoding_pipeline.h"
#include "media/pictures/key_frame_gate.h"
#include "media/pictures/preview_moments.h"

namespace tessel {

namespace {

// The scaler keeps the clip's shape when only the width is fixed.
const std::string kTileCaps =
    "video/x-raw,format=RGB,pixel-aspect-ratio=1/1,width=" + std::to_string(kPreviewTileWidth);

GstClockTime secondsToTime(double seconds) {
    return static_cast<GstClockTime>(seconds * GST_SECOND);
}

size_t tileBytes(const PreviewTiles& tiles) {
    return static_cast<size_t>(tiles.tileWidth) * tiles.tileHeight * 3;
}

// The key frame at or before the moment, decoded alone: the picture is a
// little early at worst, never a frame decoded from a gap. Reading on to the
// next key frame, a trick-mode seek spares demuxers that skip by their
// index (mp4, avi) the frames between; matroska's reads more for a single
// frame in that mode, so a seek for one frame asks for none.
bool seekToKeyFrameBefore(GstElement* pipeline, double moment, bool readingOn) {
    int flags = GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE;
    if (readingOn) flags |= GST_SEEK_FLAG_TRICKMODE | GST_SEEK_FLAG_TRICKMODE_KEY_UNITS;
    return gst_element_seek_simple(pipeline, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags),
                                   static_cast<gint64>(secondsToTime(moment)));
}

// The sample's picture as a tile's RGB rows, the first one setting the tile
// size; a later picture of another size (the stream changed) is scaled to it.
Result<std::string> tileOf(GstSample* sample, PreviewTiles& tiles) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        return Result<std::string>::fail("cannot read the picture's format");
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        return Result<std::string>::fail("cannot read the picture");
    }
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const auto* source = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    if (tiles.tileWidth == 0) {
        tiles.tileWidth = width;
        tiles.tileHeight = std::min(height, kMostPreviewTileHeight);
    }
    GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    if (picture) {
        guint8* target = gdk_pixbuf_get_pixels(picture.get());
        const int targetStride = gdk_pixbuf_get_rowstride(picture.get());
        for (int row = 0; row < height; ++row) {
            std::memcpy(target + row * targetStride, source + row * stride, width * 3);
        }
    }
    gst_video_frame_unmap(&frame);
    if (!picture) return Result<std::string>::fail("cannot allocate a picture");
    if (width != tiles.tileWidth || height != tiles.tileHeight) {
        picture.reset(gdk_pixbuf_scale_simple(picture.get(), tiles.tileWidth, tiles.tileHeight,
                                              GDK_INTERP_BILINEAR));
        if (!picture) return Result<std::string>::fail("cannot scale the picture");
    }
    const guint8* pixels = gdk_pixbuf_get_pixels(picture.get());
    const int pictureStride = gdk_pixbuf_get_rowstride(picture.get());
    std::string tile;
    tile.reserve(tileBytes(tiles));
    for (int row = 0; row < tiles.tileHeight; ++row) {
        tile.append(reinterpret_cast<const char*>(pixels + row * pictureStride),
                    static_cast<size_t>(tiles.tileWidth) * 3);
    }
    return Result<std::string>::ok(std::move(tile));
}

}  // namespace

Result<PreviewTiles> grabPreviewTiles(const std::string& path) {
    KeyFrameGate gate;  // outlives the pipeline's streaming threads
    auto built = buildDecodingPipeline(path, kTileCaps.c_str(), true);
    if (!built) return Result<PreviewTiles>::fail(*built.error);
    GstElement* pipeline = built.value.pipeline.get();
    GstElement* sink = built.value.sink;
    gate.attach(pipeline);
    // Played without a preroll: a seek then costs no state changes.
    g_object_set(sink, "async", FALSE, nullptr);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        auto failed = pullPicture(pipeline, sink);  // the error the bus holds
        return Result<PreviewTiles>::fail(failed.error ? *failed.error : "cannot decode the file");
    }
    auto first = pullPicture(pipeline, sink);
    if (!first) return Result<PreviewTiles>::fail(*first.error);
    if (!first.value) return Result<PreviewTiles>::fail("the file holds no picture");

    gint64 duration = 0;
    if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) {
        return Result<PreviewTiles>::fail("the clip does not tell its length");
    }
    PreviewTiles tiles;
    tiles.durationSeconds = static_cast<double>(duration) / GST_SECOND;
    tiles.times = previewMoments(tiles.durationSeconds);
    // One seek per key frame that some moment shows. While key frames lie
    // further apart than the moments, the gate reads on to the next key
    // frame, and every moment before it shows this one; where they lie
    // closer, that reading is wasted, and each moment is sought alone.
    const GstClockTime momentGap = secondsToTime(tiles.durationSeconds / tiles.times.size());
    bool lookingAhead = gate.guardsADecoder();
    size_t next = 0;
    while (next < tiles.times.size()) {
        auto sample = Result<SamplePtr>::ok(std::move(first.value));
        if (next > 0) {
            if (!seekToKeyFrameBefore(pipeline, tiles.times[next], lookingAhead)) {
                return Result<PreviewTiles>::fail("cannot seek in the clip");
            }
            sample = pullPicture(pipeline, sink);
            if (!sample) return Result<PreviewTiles>::fail(*sample.error);
        }
        std::string tile;
        if (sample.value) {
            auto made = tileOf(sample.value.get(), tiles);
            if (!made) return Result<PreviewTiles>::fail(*made.error);
            tile = std::move(made.value);
        } else {
            // Nothing after the seek (a demuxer at the very end): the
            // picture before stands in, a little early.
            tile = tiles.pixels.substr(tiles.pixels.size() - tileBytes(tiles));
        }
        size_t end = next + 1;
        // Sought alone, the picture stands for its own moment: nothing to wait for.
        const auto span =
            lookingAhead ? gate.waitForSpan(kDecodingStepTimeout) : KeyFrameGate::Span{};
        if (span.nextKeyTime) {
            while (end < tiles.times.size() &&
                   secondsToTime(tiles.times[end]) < *span.nextKeyTime) {
                ++end;
            }
            lookingAhead = span.keyTime && *span.nextKeyTime - *span.keyTime > momentGap;
        } else if (span.ended) {
            end = tiles.times.size();
        } else if (lookingAhead) {
            lookingAhead = false;  // the next key frame is too far to wait for
        }
        gate.lookAhead(lookingAhead);
        for (; next < end; ++next) tiles.pixels += tile;
    }
    return Result<PreviewTiles>::ok(std::move(tiles));
}

}  // namespace tessel
