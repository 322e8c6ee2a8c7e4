#include "media/pictures/frame_grabber.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "media/pictures/picture_detail.h"

namespace tessel {

namespace {

// No step of a decoding pass may take longer than this: a clip that wedges a
// decoder must not hold a worker for good.
constexpr GstClockTime kStepTimeout = 8 * GST_SECOND;
// Where the picture is taken, as a share of the clip's length: a tenth (past
// the black of a fade-in), and when that frame is nearly uniform (a longer
// fade, a black intro) further in, keeping the frame that shows the most.
constexpr double kFramePositions[] = {0.10, 0.25, 0.50};
// Pictures past 8K are refused from their announced size, before a decoder
// allocates anything: a tiny file may claim gigabytes of pixels.
constexpr gint64 kMaxFrameSide = 16384;
constexpr gint64 kMaxFramePixels = 7680 * 4320;
// A decoder left to itself starts a thread per core; a background picture
// needs few, and each thread reserves address space.
constexpr int kDecoderThreads = 2;

void initGStreamerOnce() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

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

bool sizeIsSane(const GstStructure* structure) {
    gint width = 0;
    gint height = 0;
    if (!gst_structure_get_int(structure, "width", &width) ||
        !gst_structure_get_int(structure, "height", &height)) {
        return true;  // not announced here; checked again on the raw caps
    }
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
           static_cast<gint64>(width) * height <= kMaxFramePixels;
}

void failTooLarge(GstElement* element) {
    GST_ELEMENT_ERROR(element, STREAM, DECODE, ("the picture is too large"), (nullptr));
}

// Sound and subtitles are left undecoded: only the picture is wanted. A
// stream that announces an absurd frame size is not decoded at all.
gboolean decodeOnlyPictures(GstElement* decoder, GstPad*, GstCaps* caps, gpointer) {
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const char* name = gst_structure_get_name(structure);
    if (g_str_has_prefix(name, "audio/") || g_str_has_prefix(name, "text/") ||
        g_str_has_prefix(name, "subpicture/") || g_str_has_prefix(name, "application/x-ss")) {
        return FALSE;
    }
    if (!sizeIsSane(structure)) {
        failTooLarge(decoder);
        return FALSE;
    }
    return TRUE;
}

// The raw frames' size, for streams whose compressed caps did not tell it:
// refused before the first frame reaches the converter.
GstPadProbeReturn checkRawSize(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (caps == nullptr || gst_caps_is_empty(caps) || sizeIsSane(gst_caps_get_structure(caps, 0))) {
        return GST_PAD_PROBE_OK;
    }
    GstPtr<GstElement> owner(gst_pad_get_parent_element(pad));
    if (owner) failTooLarge(owner.get());
    return GST_PAD_PROBE_DROP;
}

void limitDecoderThreads(GstBin*, GstBin*, GstElement* element, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
        g_object_set(element, "max-threads", kDecoderThreads, nullptr);
    }
}

void linkPicturePad(GstElement*, GstPad* pad, gpointer convert) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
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
    GST_ELEMENT_ERROR(decoder, STREAM, WRONG_TYPE, ("the file holds no picture"), (nullptr));
}

// Waits until the pipeline has a picture ready (or fails). Returns the error text.
Error waitForPicture(GstElement* pipeline) {
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
    while (true) {
        MessagePtr message(gst_bus_timed_pop_filtered(
            bus.get(), kStepTimeout,
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_EOS)));
        if (!message) return "decoding took too long";
        switch (GST_MESSAGE_TYPE(message.get())) {
            case GST_MESSAGE_ASYNC_DONE:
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
        for (int row = 0; row < height; ++row) {
            std::memcpy(target + row * targetStride, source + row * sourceStride, width * 3);
        }
    }
    gst_video_frame_unmap(&frame);
    if (!full || std::max(width, height) <= maxEdge) return full;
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
        for (GstElement* element : {source, decoder, convert, scale, sink}) {
            if (element) gst_object_unref(element);
        }
        return Result<ClipFrame>::fail("the GStreamer elements for pictures are missing");
    }
    gst_bin_add_many(GST_BIN(pipeline.get()), source, decoder, convert, scale, sink, nullptr);
    g_object_set(source, "location", path.c_str(), nullptr);
    GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGB,pixel-aspect-ratio=1/1");
    g_object_set(sink, "caps", rgb, "sync", FALSE, "max-buffers", 1, nullptr);
    gst_caps_unref(rgb);
    if (!gst_element_link(source, decoder) ||
        !gst_element_link_many(convert, scale, sink, nullptr)) {
        return Result<ClipFrame>::fail("cannot build the decoding pipeline");
    }
    g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(decodeOnlyPictures), nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(linkPicturePad), convert);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(failWithoutPicture), convert);
    g_signal_connect(pipeline.get(), "deep-element-added", G_CALLBACK(limitDecoderThreads),
                     nullptr);
    {
        GstPtr<GstPad> convertSink(gst_element_get_static_pad(convert, "sink"));
        gst_pad_add_probe(convertSink.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, checkRawSize,
                          nullptr, nullptr);
    }

    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        if (Error error = waitForPicture(pipeline.get())) return Result<ClipFrame>::fail(*error);
        return Result<ClipFrame>::fail("cannot decode the file");
    }
    if (Error error = waitForPicture(pipeline.get())) return Result<ClipFrame>::fail(*error);

    ClipFrame result;
    gint64 duration = 0;
    const bool lengthKnown =
        gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0;
    if (lengthKnown) result.durationSeconds = static_cast<double>(duration) / GST_SECOND;
    double bestDetail = -1;
    for (const double share : kFramePositions) {
        const bool first = share == kFramePositions[0];
        // Accurate: a short clip is often one run of frames after a single
        // key frame, and snapping to it would give the (black) first frame.
        const bool moved =
            lengthKnown &&
            gst_element_seek_simple(
                pipeline.get(), GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                static_cast<gint64>(duration * share));
        if (moved) {
            if (Error error = waitForPicture(pipeline.get())) {
                if (first) return Result<ClipFrame>::fail(*error);
                break;
            }
        } else if (!first) {
            break;
        }
        SamplePtr sample(gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), kStepTimeout));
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
        if (!lengthKnown || detail >= kNearlyUniformVariance) break;
    }
    return Result<ClipFrame>::ok(std::move(result));
}

}  // namespace tessel
