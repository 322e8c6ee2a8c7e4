#pragma once

#include <string>
#include <string_view>

#include "store/videos.h"

namespace tessel {

// Percent-escapes one path segment: A-Z a-z 0-9 and - . _ ~ $ & + : = @ stay
// as they are, every other byte becomes %XX with upper-case hex digits.
std::string escapePathSegment(std::string_view segment);

// Appends a relative path with each "/"-separated part escaped on its own;
// the slashes stay, empty parts stay empty.
void appendEscapedPath(std::string& out, std::string_view filePath);

// "http://127.0.0.1:PORT/video/" followed by the clip's escaped relative path.
std::string buildClipUrl(int port, std::string_view filePath);

// Builds the addresses of the clips on the server at that port.
ClipUrlBuilder clipUrlBuilder(int port);

}  // namespace tessel
