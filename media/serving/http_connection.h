#pragma once

#include <boost/beast/http.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/serving/client_socket.h"

namespace tessel {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
// Beast's own string_view, seen as the standard one.
inline std::string_view asStd(boost::beast::string_view text) {
    return {text.data(), text.size()};
}

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Writes one answer on a client connection. Each returns false when the
// peer can no longer be written to, or has taken nothing for the write
// stall limit (the connection is then closed).
class HttpConnection {
public:
    explicit HttpConnection(ClientSocket& socket) : socket_(socket) {}

    // A short text answer, body left out for HEAD.
    bool sendText(const HttpRequest& request, unsigned status, const HeaderList& headers,
                  const std::string& body);

    // Only the header block; the body (of `contentLength` bytes, unless the
    // request is HEAD) follows through sendBytes/sendFileRange.
    bool sendHeader(const HttpRequest& request, unsigned status, const HeaderList& headers,
                    unsigned long long contentLength, bool withLength = true);
    bool sendBytes(const std::string& bytes);
    // Streams [offset, offset + length) of `fd` with sendfile(2).
    bool sendFileRange(int fd, unsigned long long offset, unsigned long long length);

    // Holds small writes back until uncork(), so a header and its body leave
    // in full packets.
    void cork();
    void uncork();

private:
    ClientSocket& socket_;
};

}  // namespace tessel
