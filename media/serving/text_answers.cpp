/*
 * Builds the short answers that carry no file, an error line or a redirect, and hands them to the
 * connection, whose result goes back unchanged.
 */
#include "media/serving/text_answers.h"

namespace tessel {

// `headers` is taken by value, so the additions here leave the caller's list as it was.
bool sendTextLine(HttpConnection& connection, const HttpRequest& request, unsigned status,
                  std::string_view line, HeaderList headers) {
    headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    std::string body(line);
    body += '\n';
    return connection.sendText(request, status, headers, body);
}

bool sendMovedPermanently(HttpConnection& connection, const HttpRequest& request,
                          const std::string& location, std::string_view query) {
    std::string target = location;
    // The query arrives without its question mark: "/video/" and "a=1" give "/video/?a=1".
    if (!query.empty()) target += "?" + std::string(query);
    return connection.sendText(request, 301,
                               {{"Location", target}, {"Content-Type", "text/html; charset=utf-8"}},
                               "<a href=\"" + target + "\">Moved Permanently</a>.\n\n");
}

}  // namespace tessel
