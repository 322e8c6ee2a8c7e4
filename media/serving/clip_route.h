#pragma once

#include <string_view>

#include "core/config.h"
#include "media/serving/http_connection.h"

namespace tessel {

// The clip server's route for clips: "/video/" and a clip's escaped path
// relative to the clip folder.
inline constexpr std::string_view kClipRoute = "/video/";

// Serves that file from the clip folder of the moment, with byte ranges:
// 400 for a name outside the folder, 404 for a missing file or one behind
// a folder link (which the library never takes), 403 for one that is no
// regular file or may not be read. Every answer carries the
// interface's origin. Returns false when the connection must close.
bool serveClip(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
               const Config& config);

}  // namespace tessel
