/*
 * Decodes one still picture from a clip with a GStreamer pipeline and returns it as a pixbuf that
 * fits maxEdge, with the clip's length when that is known. The pipeline is paused, never played: a
 * paused sink holds one decoded frame, the preroll, which is pulled after a seek to a tenth of the
 * length. The decoder's pads appear only once the file's contents are known, so signal handlers
 * finish the linking while grabClipFrame waits on the bus. Decoding errors reach it as messages on
 * that same bus.
 */
#include "media/frame_grabber.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace tessel {

namespace {

// No step of a decoding pass may take longer than this: a clip that wedges a
// decoder must not hold a worker for good.
constexpr GstClockTime kStepTimeout = 8 * GST_SECOND;
// Share of the clip's length to seek to: a 50 s clip gives its picture at 5 s.
constexpr double kFramePosition = 0.10;

void initGStreamerOnce() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// GStreamer requires the NULL state before an element's last reference goes; the change also stops
// the streaming threads and closes the file.
struct PipelineStopper {
    void operator()(GstElement* pipeline) const {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};
using PipelinePtr = std::unique_ptr<GstElement, PipelineStopper>;

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};
// For references the caller owns, such as those from gst_element_get_static_pad and
// gst_element_get_bus, not for borrowed pointers.
template <class T>
using GstPtr = std::unique_ptr<T, GstObjectUnref>;

struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

// Sound and subtitles are left undecoded: only the picture is wanted.
gboolean decodeOnlyPictures(GstElement*, GstPad*, GstCaps* caps, gpointer) {
    const char* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    // FALSE makes decodebin expose the stream as it is instead of plugging a decoder;
    // linkPicturePad then passes it over.
    return !(g_str_has_prefix(name, "audio/") || g_str_has_prefix(name, "text/") ||
             g_str_has_prefix(name, "subpicture/") || g_str_has_prefix(name, "application/x-ss"));
}

// Runs for each pad the decoder exposes and links the first one with raw video; the converter has
// a single input, so later video streams stay unlinked.
void linkPicturePad(GstElement*, GstPad* pad, gpointer convert) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad may have no negotiated caps yet; the query then tells what it can carry. Either call
    // returns a reference, released only after the name inside the caps has been tested.
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    const bool picture =
        caps != nullptr &&
        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/x-raw");
    if (caps != nullptr) gst_caps_unref(caps);
    if (!picture) return;
    GstPtr<GstPad> sink(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
    if (!gst_pad_is_linked(sink.get())) gst_pad_link(pad, sink.get());
}

// A file with no picture stream would leave the sink waiting: say so at once.
void failWithoutPicture(GstElement* decoder, gpointer convert) {
    GstPtr<GstPad> sink(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
    if (gst_pad_is_linked(sink.get())) return;
    // Posts an error on the bus, which ends the wait in waitForPicture without running into the
    // timeout.
    GST_ELEMENT_ERROR(decoder, STREAM, WRONG_TYPE, ("the file holds no picture"), (nullptr));
}

// Waits until the pipeline has a picture ready (or fails). Returns the error text.
Error waitForPicture(GstElement* pipeline) {
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
    while (true) {
        // The time limit starts afresh with each call, so the first preroll and the seek may each
        // take up to 8 seconds.
        MessagePtr message(gst_bus_timed_pop_filtered(
            bus.get(), kStepTimeout,
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_EOS)));
        if (!message) return "decoding took too long";
        switch (GST_MESSAGE_TYPE(message.get())) {
            case GST_MESSAGE_ASYNC_DONE:
                // Posted when the sink has its preroll, after the change to PAUSED and again after
                // a flushing seek.
                return std::nullopt;
            case GST_MESSAGE_EOS:
                return "the file holds no picture";
            default: {
                GError* error = nullptr;
                gst_message_parse_error(message.get(), &error, nullptr);
                std::string text = error ? error->message : "cannot decode the file";
                if (error) g_error_free(error);
                return text;
            }
        }
    }
}

// Copies the frame into a pixbuf with memory of its own, so the result outlives the sample. Null
// when the caps describe no video, the buffer cannot be mapped or the pixbuf cannot be allocated.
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
        // Row by row, because the two strides may differ: 101 RGB pixels fill 303 bytes, but a row
        // padded to a multiple of 4 takes 304.
        for (int row = 0; row < height; ++row) {
            std::memcpy(target + row * targetStride, source + row * sourceStride, width * 3);
        }
    }
    gst_video_frame_unmap(&frame);
    if (!full || std::max(width, height) <= maxEdge) return full;
    // The longer edge becomes maxEdge: 1920 by 1080 at 256 gives 256 by 144. The minimum of 1
    // matters for extreme shapes: 4000 by 5 would otherwise round to a height of 0.
    const double scale = static_cast<double>(maxEdge) / std::max(width, height);
    const int scaledWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int scaledHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    return GObjectPtr<GdkPixbuf>(
        gdk_pixbuf_scale_simple(full.get(), scaledWidth, scaledHeight, GDK_INTERP_BILINEAR));
}

}  // namespace

Result<ClipFrame> grabClipFrame(const std::string& path, int maxEdge) {
    initGStreamerOnce();
    PipelinePtr pipeline(gst_pipeline_new("clip-frame"));
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!source || !decoder || !convert || !scale || !sink) {
        // The pipeline does not own the elements until gst_bin_add_many, so those that were made
        // are released by hand here.
        for (GstElement* element : {source, decoder, convert, scale, sink}) {
            if (element) gst_object_unref(element);
        }
        return Result<ClipFrame>::fail("the GStreamer elements for pictures are missing");
    }
    gst_bin_add_many(GST_BIN(pipeline.get()), source, decoder, convert, scale, sink, nullptr);
    g_object_set(source, "location", path.c_str(), nullptr);
    // pictureFromSample relies on this format when it copies 3 bytes per pixel from one plane.
    // Square pixels make videoscale bring clips with a different pixel shape to their display
    // proportions.
    GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGB,pixel-aspect-ratio=1/1");
    g_object_set(sink, "caps", rgb, "sync", FALSE, "max-buffers", 1, nullptr);
    gst_caps_unref(rgb);
    // The decoder has no output pads yet, so the gap between it and the converter is left for
    // linkPicturePad.
    if (!gst_element_link(source, decoder) ||
        !gst_element_link_many(convert, scale, sink, nullptr)) {
        return Result<ClipFrame>::fail("cannot build the decoding pipeline");
    }
    // Connected before the state change, since pads can appear on a streaming thread as soon as
    // the pipeline starts.
    g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(decodeOnlyPictures), nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(linkPicturePad), convert);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(failWithoutPicture), convert);

    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // The bus may hold the reason for the failure, which says more than the general text
        // below.
        if (Error error = waitForPicture(pipeline.get())) return Result<ClipFrame>::fail(*error);
        return Result<ClipFrame>::fail("cannot decode the file");
    }
    if (Error error = waitForPicture(pipeline.get())) return Result<ClipFrame>::fail(*error);

    ClipFrame result;
    gint64 duration = 0;
    // When the length is unknown or the seek is refused, the picture from the first preroll is
    // used.
    if (gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0) {
        result.durationSeconds = static_cast<double>(duration) / GST_SECOND;
        const auto position = static_cast<gint64>(duration * kFramePosition);
        // Accurate: a short clip is often one run of frames after a single
        // key frame, and snapping to it would give the (black) first frame.
        if (gst_element_seek_simple(
                pipeline.get(), GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                position)) {
            // The flush discards the first preroll, so a new one must arrive before the pull;
            // decoding errors on the way there surface here.
            if (Error error = waitForPicture(pipeline.get())) {
                return Result<ClipFrame>::fail(*error);
            }
        }
    }
    // Null when no frame arrives in time or the stream has ended.
    SamplePtr sample(gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), kStepTimeout));
    if (!sample) return Result<ClipFrame>::fail("the file holds no picture");
    result.picture = pictureFromSample(sample.get(), maxEdge);
    if (!result.picture) return Result<ClipFrame>::fail("cannot convert the picture");
    return Result<ClipFrame>::ok(std::move(result));
}

}  // namespace tessel
