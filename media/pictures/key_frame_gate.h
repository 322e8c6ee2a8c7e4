#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tessel {

// Stands before a pipeline's video decoder and lets through, after the start
// and after each flushing seek, only the first key frame: no frame between
// key frames is ever decoded. Then it ends the stream, which makes the
// decoder give out the frame it holds back for reordering and the demuxer
// stop reading until the next seek. Asked to look ahead, it ends the stream
// only at the next key frame and notes its time, so that the caller knows
// which moments the picture stands for without decoding anything more.
//
// Times are the clip's own (stream time), in nanoseconds.
class KeyFrameGate {
  public:
    // What the gate saw since the last seek.
    struct Span {
        std::optional<GstClockTime> keyTime;      // the key frame let through
        std::optional<GstClockTime> nextKeyTime;  // the key frame after it
        bool cut = false;                         // the gate ended the stream without looking ahead
        bool ended = false;                       // the clip itself ended after the key frame
    };

    // Puts the gate before the video decoder of `pipeline` once decodebin
    // has made it. The gate must outlive the pipeline's streaming.
    void attach(GstElement* pipeline);

    // Whether the gate found a decoder to stand before: a clip of raw
    // pictures has none, and each of its frames stands alone.
    bool guardsADecoder();

    // Whether to read on to the next key frame after the one let through;
    // from the next seek on (the first pass looks ahead).
    void lookAhead(bool wanted);

    // Waits until the span since the last seek is known: the next key frame
    // seen, the stream cut or ended. Returns what was seen when `timeout`
    // passes first.
    Span waitForSpan(GstClockTime timeout);

  private:
    static void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer gate);
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer gate);
    static GstPadProbeReturn onEvent(GstPad* pad, GstPadProbeInfo* info, gpointer gate);

    std::mutex lock_;
    std::condition_variable changed_;
    GstSegment segment_{};
    bool guarding_ = false;
    bool lookAhead_ = true;
    Span span_;
};

}  // namespace tessel
