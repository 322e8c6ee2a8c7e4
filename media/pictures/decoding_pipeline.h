#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>

#include "core/error.h"

namespace tessel {

// What the picture makers share: one GStreamer pipeline that decodes only
// a file's pictures (filesrc ! decodebin ! videoconvertscale !
// appsink), refusing frames past 8K from their announced size, with few
// decoder threads, and waits that never last longer than a few seconds.

struct PipelineStopper {
    void operator()(GstElement* pipeline) const;
};
using PipelinePtr = std::unique_ptr<GstElement, PipelineStopper>;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

// No step of a decoding pass may take longer than this: a clip that wedges a
// decoder must not hold a worker for good.
inline constexpr GstClockTime kDecodingStepTimeout = 8 * GST_SECOND;

struct DecodingPipeline {
    PipelinePtr pipeline;
    GstElement* sink = nullptr;  // the appsink, owned by the pipeline
};

// Builds the pipeline for `path`; the appsink takes `sinkCaps` (raw RGB of
// some shape), keeps one buffer and does not sync. `fewestDelays` asks the
// decoders for no frame threading, so that a paused pipeline shows the
// first frame after a seek without decoding the ones behind it.
Result<DecodingPipeline> buildDecodingPipeline(const std::string& path, const char* sinkCaps,
                                               bool fewestDelays = false);

// Waits until the pipeline has a picture ready after a state change or a
// flushing seek; the error's text otherwise.
Error waitForPicture(GstElement* pipeline);

// Pauses the pipeline and waits for its first picture.
Error prerollPipeline(GstElement* pipeline);

// Waits for the next picture at the sink of a playing pipeline, watching the
// bus for errors meanwhile; no sample and no error when the stream ended
// without one.
Result<SamplePtr> pullPicture(GstElement* pipeline, GstElement* sink);

}  // namespace tessel
