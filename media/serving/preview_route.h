#pragma once

#include <string_view>

#include "core/config.h"
#include "media/serving/http_connection.h"

namespace tessel {

// The clip server's route for preview sheets: "/preview/" and a clip's
// escaped path relative to the clip folder, with "?part=sheet" (the JPEG
// sheet) or "?part=index" (its times and grid, JSON).
inline constexpr std::string_view kPreviewRoute = "/preview/";

// Serves the current sheet or index of that clip from the preview cache,
// with the picture route's protections: 403 for a request that does not
// come from the interface's page, 400 for a name outside the clip folder,
// 404 while the sheet is not made (or is out of date).
// Returns false when the connection must close.
bool servePreview(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
                  std::string_view query, const Config& config);

}  // namespace tessel
