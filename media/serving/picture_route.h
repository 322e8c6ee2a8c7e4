#pragma once

#include <string_view>

#include "core/config.h"
#include "media/serving/http_connection.h"

namespace tessel {

// The clip server's route for clip pictures: "/thumb/" and a clip's escaped
// path relative to the clip folder, with "?size=normal" (the default) or
// "?size=large".
inline constexpr std::string_view kPictureRoute = "/thumb/";

// Serves the current picture of that clip from the desktop's thumbnail
// cache: 404 while it is not made yet, 400 for a name outside the clip
// folder, 403 for a request that does not come from the interface's page
// (its Origin header missing or another).
// Returns false when the connection must close.
bool servePicture(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
                  std::string_view query, const Config& config);

}  // namespace tessel
