#pragma once

#include <string>
#include <string_view>

#include "media/serving/http_connection.h"

namespace tessel {

// The answers of the clip server that are not a file, written one way for
// every route. Each returns false when the connection must close.

// One line of plain text (an error's words): `headers`, then the type and
// no sniffing; the body is left out for HEAD.
bool sendTextLine(HttpConnection& connection, const HttpRequest& request, unsigned status,
                  std::string_view line, HeaderList headers = {});

// 301 to `location` (with the request's query, when there is one) and a
// small HTML link to it.
bool sendMovedPermanently(HttpConnection& connection, const HttpRequest& request,
                          const std::string& location, std::string_view query);

}  // namespace tessel
