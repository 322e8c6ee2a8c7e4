#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Percent-escapes one path segment: A-Z a-z 0-9 and - . _ ~ $ & + : = @ stay
// as they are, every other byte becomes %XX with upper-case hex digits.
std::string escapePathSegment(std::string_view segment);

// "http://127.0.0.1:PORT/video/" followed by the clip's relative path, each
// "/"-separated part escaped on its own; empty parts stay empty.
std::string buildClipUrl(int port, std::string_view filePath);

}  // namespace tessel
