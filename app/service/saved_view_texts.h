#pragma once

#include <string>

#include "core/error.h"

namespace tessel {

// The limits of what a saved view keeps. The page's filter and sort are
// stored as it wrote them; they only have to be JSON objects of bounded size,
// so that a view read back can always be parsed.
inline constexpr size_t kMaxViewFilterBytes = 64 * 1024;
inline constexpr size_t kMaxViewSortBytes = 1024;
inline constexpr size_t kMaxViewSearchBytes = 4096;

// Why the texts cannot be a saved view, or nothing.
Error checkSavedViewTexts(const std::string& filterJson, const std::string& search,
                          const std::string& sortJson);

}  // namespace tessel
