#pragma once

#include <cstddef>
#include <string>

#include "core/error.h"

namespace tessel {

// The most that aliases may add to a settings document: every value they
// repeat counts once per repetition, with the length of its text. A real
// settings file uses no aliases at all; nested ones can otherwise turn a
// few hundred bytes into gigabytes.
inline constexpr std::size_t kAliasExpansionLimit = 100000;

// Walks the document's parse events (nothing is expanded) and fails when
// its aliases would expand past `limit`. Syntax errors are left to the
// reader proper and pass here.
Error checkAliasExpansion(const std::string& text, std::size_t limit = kAliasExpansionLimit);

}  // namespace tessel
