#include "media/pictures/preview_tiles.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>

#include "core/gobject_ptr.h"
#include "media/pictures/decoding_pipeline.h"
#include "media/pictures/preview_moments.h"

namespace tessel {

namespace {

// The scaler keeps the clip's shape when only the width is fixed.
const std::string kTileCaps = "video/x-raw,format=RGB,pixel-aspect-ratio=1/1,width=" +
                              std::to_string(kPreviewTileWidth);

// Appends the sample's picture to `tiles`, the first one setting the tile
// size; a later picture of another size (the stream changed) is scaled to it.
Error appendTile(GstSample* sample, PreviewTiles& tiles) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        return "cannot read the picture's format";
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        return "cannot read the picture";
    }
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const auto* source = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    if (tiles.pixels.empty()) {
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
    if (!picture) return "cannot allocate a picture";
    if (width != tiles.tileWidth || height != tiles.tileHeight) {
        picture.reset(gdk_pixbuf_scale_simple(picture.get(), tiles.tileWidth, tiles.tileHeight,
                                              GDK_INTERP_BILINEAR));
        if (!picture) return "cannot scale the picture";
    }
    const guint8* pixels = gdk_pixbuf_get_pixels(picture.get());
    const int pictureStride = gdk_pixbuf_get_rowstride(picture.get());
    for (int row = 0; row < tiles.tileHeight; ++row) {
        tiles.pixels.append(reinterpret_cast<const char*>(pixels + row * pictureStride),
                            static_cast<size_t>(tiles.tileWidth) * 3);
    }
    return std::nullopt;
}

}  // namespace

Result<PreviewTiles> grabPreviewTiles(const std::string& path) {
    auto built = buildDecodingPipeline(path, kTileCaps.c_str(), true);
    if (!built) return Result<PreviewTiles>::fail(*built.error);
    GstElement* pipeline = built.value.pipeline.get();
    GstElement* sink = built.value.sink;
    if (Error error = prerollPipeline(pipeline)) return Result<PreviewTiles>::fail(*error);

    gint64 duration = 0;
    if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) {
        return Result<PreviewTiles>::fail("the clip does not tell its length");
    }
    PreviewTiles tiles;
    tiles.durationSeconds = static_cast<double>(duration) / GST_SECOND;
    tiles.times = previewMoments(tiles.durationSeconds);
    for (const double moment : tiles.times) {
        // The key frame at or before the moment, decoded alone: the picture
        // is a little early at worst, never a frame decoded from a gap.
        if (moment > 0) {
            const bool moved = gst_element_seek_simple(
                pipeline, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT |
                                          GST_SEEK_FLAG_SNAP_BEFORE),
                static_cast<gint64>(moment * GST_SECOND));
            if (!moved) return Result<PreviewTiles>::fail("cannot seek in the clip");
            if (Error error = waitForPicture(pipeline)) return Result<PreviewTiles>::fail(*error);
        }
        SamplePtr sample(gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), kDecodingStepTimeout));
        if (!sample) return Result<PreviewTiles>::fail("the file holds no picture");
        if (Error error = appendTile(sample.get(), tiles)) {
            return Result<PreviewTiles>::fail(*error);
        }
    }
    return Result<PreviewTiles>::ok(std::move(tiles));
}

}  // namespace tessel
