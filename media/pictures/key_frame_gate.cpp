/*
 * Lets a single key frame per seek into a video decoder and drops the other buffers at the
 * decoder's sink pad. Probes on the streaming threads fill in a span, which another thread awaits
 * through waitForSpan. A closed span stays closed until a flushing seek resets it. The span, the
 * segment and the flags are guarded by one mutex.
 */
#include "media/pictures/key_frame_gate.h"

#include <chrono>
#include <cstring>

namespace tessel {

namespace {

// Goes by the factory's class text, such as "Codec/Decoder/Video", so it does not depend on which
// decoder gets picked.
bool isVideoDecoder(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr) return false;
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass != nullptr && std::strstr(klass, "Decoder") != nullptr &&
           std::strstr(klass, "Video") != nullptr;
}

}  // namespace

// Call this before the decoders are added, as the signal tells only of later additions. The
// pipeline keeps a bare pointer to the gate, so the gate must outlive its callbacks.
void KeyFrameGate::attach(GstElement* pipeline) {
    gst_segment_init(&segment_, GST_FORMAT_TIME);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), this);
}

void KeyFrameGate::onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer gate) {
    if (!isVideoDecoder(element)) return;
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    if (sink == nullptr) return;
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, gate, nullptr);
    // Flush events are not part of the downstream event type and have to be asked for by name;
    // without them the span would not be reset after a seek.
    gst_pad_add_probe(sink,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      onEvent, gate, nullptr);
    gst_object_unref(sink);
    auto* self = static_cast<KeyFrameGate*>(gate);
    std::lock_guard guard(self->lock_);
    self->guarding_ = true;
}

bool KeyFrameGate::guardsADecoder() {
    std::lock_guard guard(lock_);
    return guarding_;
}

void KeyFrameGate::lookAhead(bool wanted) {
    std::lock_guard guard(lock_);
    lookAhead_ = wanted;
}

GstPadProbeReturn KeyFrameGate::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* gate = static_cast<KeyFrameGate*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    GstClockTime time = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(time)) time = GST_BUFFER_DTS(buffer);
    {
        // The lock ends with this block, before the end-of-stream event is sent: that event passes
        // through onEvent, which takes the same lock.
        std::lock_guard guard(gate->lock_);
        Span& span = gate->span_;
        if (span.nextKeyTime || span.cut || span.ended) return GST_PAD_PROBE_DROP;
        if (GST_CLOCK_TIME_IS_VALID(time)) {
            // Turns a buffer time into a position in the clip: in a segment with start 3600 s and
            // time 0, a buffer at 3605 s lies at 5 s.
            time = gst_segment_to_stream_time(&gate->segment_, GST_FORMAT_TIME, time);
        }
        if (!span.keyTime) {
            // Parsers mark each frame from the stream itself; a frame that
            // depends on others never reaches the decoder, so no picture is
            // made from a gap.
            if (!key) return GST_PAD_PROBE_DROP;
            // A key frame with no usable time counts as 0, since an empty keyTime would let a
            // second key frame through.
            span.keyTime = GST_CLOCK_TIME_IS_VALID(time) ? time : 0;
            gate->changed_.notify_all();
            return GST_PAD_PROBE_OK;
        }
        // After a key frame at 4 s, the next buffer closes the span as cut. With look-ahead,
        // buffers are dropped until a key frame with a valid time, say at 6 s, which becomes
        // nextKeyTime.
        if (!gate->lookAhead_) {
            span.cut = true;
        } else if (key && GST_CLOCK_TIME_IS_VALID(time)) {
            span.nextKeyTime = time;
        } else {
            return GST_PAD_PROBE_DROP;
        }
        gate->changed_.notify_all();
    }
    // The end of the stream makes the decoder give out the frame it holds
    // back for reordering; after it the pad refuses data, which stops the
    // demuxer until the next seek clears it.
    gst_pad_send_event(pad, gst_event_new_eos());
    return GST_PAD_PROBE_DROP;
}

GstPadProbeReturn KeyFrameGate::onEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* gate = static_cast<KeyFrameGate*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    std::lock_guard guard(gate->lock_);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_FLUSH_STOP:
            // A flush comes with a seek, so the next key frame starts a fresh span.
            gate->span_ = {};
            break;
        case GST_EVENT_SEGMENT: {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            if (segment->format == GST_FORMAT_TIME) gst_segment_copy_into(segment, &gate->segment_);
            break;
        }
        case GST_EVENT_EOS:
            // Not the end the gate made itself.
            if (!gate->span_.nextKeyTime && !gate->span_.cut) gate->span_.ended = true;
            gate->changed_.notify_all();
            break;
        default:
            break;
    }
    return GST_PAD_PROBE_OK;
}

// A key frame alone does not end the wait; the span has to close. On a timeout the span comes back
// as it stands, so callers must check which fields are set.
KeyFrameGate::Span KeyFrameGate::waitForSpan(GstClockTime timeout) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, std::chrono::nanoseconds(timeout),
                      [&] { return span_.nextKeyTime || span_.cut || span_.ended; });
    return span_;
}

}  // namespace tessel
