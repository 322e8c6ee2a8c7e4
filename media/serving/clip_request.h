#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "core/config.h"
#include "media/serving/http_connection.h"

namespace tessel {

// The checks that the routes serving what clips show (pictures, preview
// sheets) share.

// True when the request comes from the interface's own page: its <img>
// elements and fetches are crossorigin, so they always name their origin;
// a request that does not is no page's of ours.
bool comesFromInterface(const HttpRequest& request);

// The clip a request names after `route`, as a regular file inside the clip
// folder; otherwise the refusal to send (400 "missing file name" or
// "invalid path", 404 "file not found").
struct RequestedClip {
    unsigned refusalStatus = 0;  // 0: found
    std::string_view refusal;
    std::string path;
    struct stat info {};
};
RequestedClip findRequestedClip(std::string_view rawPath, std::string_view route,
                                const Config& config);

// The value of `name` in a query ("a=1&b=2"); empty when it is not there.
std::string_view queryValue(std::string_view query, std::string_view name);

}  // namespace tessel
