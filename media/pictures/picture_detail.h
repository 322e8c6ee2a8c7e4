#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tessel {

// How much a picture shows: the variance of its pixels' brightness (luma,
// 0 to 255). A black screen or the middle of a fade is near 0.
double lumaVariance(const GdkPixbuf* picture);

// Below this a picture is taken for a fade or a black screen, not for what
// the clip shows (a standard deviation of 6 steps of brightness).
inline constexpr double kNearlyUniformVariance = 36.0;

}  // namespace tessel
