#pragma once

#include <string>
#include <string_view>

namespace tessel {

// The extension of a path: from the last "." of its last element to the
// end, the "." included; empty when the last element has no ".".
std::string_view pathExtension(std::string_view path);

// A clip file's extension, lower-cased with Unicode case mapping, is exactly
// ".mp4", ".mkv", ".avi" or ".webm".
bool hasClipExtension(std::string_view path);

// An entry's own name with its extension (in its own letter case) cut off.
std::string clipTitle(std::string_view name);

}  // namespace tessel
