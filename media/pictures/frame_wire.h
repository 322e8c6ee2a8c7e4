#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "media/pictures/frame_grabber.h"

namespace tessel {

// How the picture-making child hands its outcome to the program on its
// standard output: one header line, then the pixels.
//   "frame WIDTH HEIGHT SECONDS\n" and WIDTH*HEIGHT*3 bytes of RGB, rows
//   packed ("-" for SECONDS when the clip does not tell its length)
//   "error TEXT\n" when the picture cannot be made
std::string encodeFrameAnswer(const Result<ClipFrame>& frame);

// Reads what the child wrote. The child ran hostile input: nothing it says
// is trusted, a picture larger than `maxEdge` or a short or long answer is
// refused.
Result<ClipFrame> decodeFrameAnswer(std::string_view answer, int maxEdge);

// The most bytes a well-behaved child writes for pictures of `maxEdge`.
size_t maxFrameAnswerSize(int maxEdge);

}  // namespace tessel
