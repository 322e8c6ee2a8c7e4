#include "media/pictures/decoding_pipeline.h"

#include <gst/app/gstappsink.h>

#include <mutex>

namespace tessel {

namespace {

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

// Frame threading holds back each frame until the next ones are in: a
// paused pipeline would decode past the key frame it was sent to.
void limitDecoderDelays(GstBin* bin, GstBin* sub, GstElement* element, gpointer data) {
    limitDecoderThreads(bin, sub, element, data);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "thread-type")) {
        gst_util_set_object_arg(G_OBJECT(element), "thread-type", "slice");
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

}  // namespace

void PipelineStopper::operator()(GstElement* pipeline) const {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

Result<DecodingPipeline> buildDecodingPipeline(const std::string& path, const char* sinkCaps,
                                               bool fewestDelays) {
    initGStreamerOnce();
    DecodingPipeline built;
    built.pipeline.reset(gst_pipeline_new("clip-frame"));
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    // One element scales and converts in a single pass: a converter before a
    // scaler would turn every full-size frame to RGB only to shrink it.
    GstElement* convert = gst_element_factory_make("videoconvertscale", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!source || !decoder || !convert || !sink) {
        for (GstElement* element : {source, decoder, convert, sink}) {
            if (element) gst_object_unref(element);
        }
        return Result<DecodingPipeline>::fail("the GStreamer elements for pictures are missing");
    }
    GstElement* pipeline = built.pipeline.get();
    gst_bin_add_many(GST_BIN(pipeline), source, decoder, convert, sink, nullptr);
    g_object_set(source, "location", path.c_str(), nullptr);
    GstCaps* caps = gst_caps_from_string(sinkCaps);
    g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 1, nullptr);
    gst_caps_unref(caps);
    if (!gst_element_link(source, decoder) ||
        !gst_element_link(convert, sink)) {
        return Result<DecodingPipeline>::fail("cannot build the decoding pipeline");
    }
    g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(decodeOnlyPictures), nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(linkPicturePad), convert);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(failWithoutPicture), convert);
    g_signal_connect(pipeline, "deep-element-added",
                     fewestDelays ? G_CALLBACK(limitDecoderDelays) : G_CALLBACK(limitDecoderThreads),
                     nullptr);
    {
        GstPtr<GstPad> convertSink(gst_element_get_static_pad(convert, "sink"));
        gst_pad_add_probe(convertSink.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, checkRawSize,
                          nullptr, nullptr);
    }
    built.sink = sink;
    return Result<DecodingPipeline>::ok(std::move(built));
}

namespace {

std::string errorText(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = error ? error->message : "cannot decode the file";
    if (error) g_error_free(error);
    return text;
}

}  // namespace

Error waitForPicture(GstElement* pipeline) {
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
    while (true) {
        MessagePtr message(gst_bus_timed_pop_filtered(
            bus.get(), kDecodingStepTimeout,
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_EOS)));
        if (!message) return "decoding took too long";
        switch (GST_MESSAGE_TYPE(message.get())) {
            case GST_MESSAGE_ASYNC_DONE:
                return std::nullopt;
            case GST_MESSAGE_EOS:
                return "the file holds no picture";
            default:
                return errorText(message.get());
        }
    }
}

Error prerollPipeline(GstElement* pipeline) {
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        if (Error error = waitForPicture(pipeline)) return error;
        return "cannot decode the file";
    }
    return waitForPicture(pipeline);
}

Result<SamplePtr> pullPicture(GstElement* pipeline, GstElement* sink) {
    // Short waits, so that a decoder's error ends the wait at once.
    constexpr GstClockTime kSlice = 50 * GST_MSECOND;
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
    for (GstClockTime waited = 0; waited < kDecodingStepTimeout; waited += kSlice) {
        SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kSlice));
        if (sample) return Result<SamplePtr>::ok(std::move(sample));
        MessagePtr error(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        if (error) return Result<SamplePtr>::fail(errorText(error.get()));
        if (gst_app_sink_is_eos(GST_APP_SINK(sink))) return Result<SamplePtr>::ok(nullptr);
    }
    return Result<SamplePtr>::fail("decoding took too long");
}

}  // namespace tessel
