#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tessel {

// Stands before a pipeline's video decoder and lets through, after the start
// and after each flushing seek, only the first key frame: no frame between
// key frames is ever decoded. It notes that key frame's time and the next
// key frame's, so that the caller knows which moments the picture stands
// for without decoding anything more; at the next key frame it ends the
// stream, which makes the decoder give out the frame it holds and the
// demuxer stop reading until the next seek.
//
// Times are the clip's own (stream time), in nanoseconds.
class KeyFrameGate {
  public:
    // What the gate saw since the last seek.
    struct Span {
        std::optional<GstClockTime> keyTime;      // the key frame let through
        std::optional<GstClockTime> nextKeyTime;  // the key frame after it
        bool ended = false;                       // the stream ended
    };

    // Puts the gate before the video decoder of `pipeline` once decodebin
    // has made it. The gate must outlive the pipeline's streaming.
    void attach(GstElement* pipeline);

    // Waits until the span since the last seek is known: the next key frame
    // or the end seen. Returns what was seen when `timeout` passes first.
    Span waitForSpan(GstClockTime timeout);

  private:
    static void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer gate);
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer gate);
    static GstPadProbeReturn onEvent(GstPad* pad, GstPadProbeInfo* info, gpointer gate);

    std::mutex lock_;
    std::condition_variable changed_;
    GstSegment segment_{};
    Span span_;
};

}  // namespace tessel
