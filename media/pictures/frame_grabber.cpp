/*
 * Takes one still from a clip by seeking a paused pipeline to up to three positions, copying the
 * waiting frame into a pixbuf and scoring it by luma variance. The pipeline has to preroll before
 * its length is queried, and each seek has to settle before the preroll sample is pulled. Failure
 * at the first position fails the whole call, while failure at a later one only ends the search
 * and keeps the best picture so far.
 */
#include "media/pictures/frame_grabber.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/pictures/decoding_pipeline.h"
#include "media/pictures/picture_detail.h"

namespace tessel {

namespace {

// Where the picture is taken, as a share of the clip's length: a tenth (past
// the black of a fade-in), and when that frame is nearly uniform (a longer
// fade, a black intro) further in, keeping the frame that shows the most.
constexpr double kFramePositions[] = {0.10, 0.25, 0.50};

// Gives null when the caps describe no raw video, the buffer cannot be mapped or a pixbuf cannot
// be allocated; grabClipFrame decides whether that is an error.
GObjectPtr<GdkPixbuf> pictureFromSample(GstSample* sample, int maxEdge) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return nullptr;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return nullptr;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    GObjectPtr<GdkPixbuf> full(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    if (full) {
        const auto* source = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        guint8* target = gdk_pixbuf_get_pixels(full.get());
        const int targetStride = gdk_pixbuf_get_rowstride(full.get());
        // Copied row by row because the two strides may differ through padding. Only width * 3
        // bytes of a row are pixels, and a pixbuf's last row may be shorter than its stride.
        for (int row = 0; row < height; ++row) {
            std::memcpy(target + row * targetStride, source + row * sourceStride, width * 3);
        }
    }
    gst_video_frame_unmap(&frame);
    if (!full || std::max(width, height) <= maxEdge) return full;
    // With maxEdge 256, a 1920x1080 frame gets scale 0.133 and becomes 256x144. A 4000x2 frame
    // would round to a height of 0, which the lower bound of 1 prevents.
    const double scale = static_cast<double>(maxEdge) / std::max(width, height);
    const int scaledWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int scaledHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    return GObjectPtr<GdkPixbuf>(
        gdk_pixbuf_scale_simple(full.get(), scaledWidth, scaledHeight, GDK_INTERP_BILINEAR));
}

}  // namespace

Result<ClipFrame> grabClipFrame(const std::string& path, int maxEdge) {
    auto built = buildDecodingPipeline(path, "video/x-raw,format=RGB,pixel-aspect-ratio=1/1");
    if (!built) return Result<ClipFrame>::fail(*built.error);
    GstElement* pipeline = built.value.pipeline.get();
    GstElement* sink = built.value.sink;
    if (Error error = prerollPipeline(pipeline)) return Result<ClipFrame>::fail(*error);

    ClipFrame result;
    gint64 duration = 0;
    const bool lengthKnown =
        gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0;
    if (lengthKnown) result.durationSeconds = static_cast<double>(duration) / GST_SECOND;
    // Below any variance, so the first picture is kept even when it is perfectly flat.
    double bestDetail = -1;
    for (const double share : kFramePositions) {
        const bool first = share == kFramePositions[0];
        // Accurate: a short clip is often one run of frames after a single
        // key frame, and snapping to it would give the (black) first frame.
        const bool moved =
            lengthKnown &&
            gst_element_seek_simple(
                pipeline, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                static_cast<gint64>(duration * share));
        // Without a seek, the first pass goes on with the frame the preroll already left at the
        // sink. A later pass would only see an old frame again, so it ends the search.
        if (moved) {
            if (Error error = waitForPicture(pipeline)) {
                if (first) return Result<ClipFrame>::fail(*error);
                break;
            }
        } else if (!first) {
            break;
        }
        SamplePtr sample(gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), kDecodingStepTimeout));
        if (!sample) {
            if (first) return Result<ClipFrame>::fail("the file holds no picture");
            break;
        }
        GObjectPtr<GdkPixbuf> picture = pictureFromSample(sample.get(), maxEdge);
        if (!picture) {
            if (first) return Result<ClipFrame>::fail("cannot convert the picture");
            break;
        }
        const double detail = lumaVariance(picture.get());
        // On a tie the earlier frame stays.
        if (detail > bestDetail) {
            bestDetail = detail;
            result.picture = std::move(picture);
        }
        // With no known length there is nowhere else to seek to, so the first picture has to do.
        if (!lengthKnown || detail >= kNearlyUniformVariance) break;
    }
    return Result<ClipFrame>::ok(std::move(result));
}

}  // namespace tessel
