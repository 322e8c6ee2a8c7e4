#pragma once

#include <sys/stat.h>

#include <string>

#include "media/serving/http_connection.h"

namespace tessel {

// Answers a request with an open regular file: conditional requests
// (If-Modified-Since, If-Range), byte ranges (one, several or none) and HEAD.
// The body is streamed from disk with sendfile. `headers` go on every
// answer. Returns false when the connection must close.
bool serveOpenFile(HttpConnection& connection, const HttpRequest& request, int fd,
                   const struct stat& info, const std::string& fileName, HeaderList headers);

}  // namespace tessel
