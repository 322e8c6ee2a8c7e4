/*
 * Writes an answer in two steps: a header block serialized by Beast, then body bytes from memory
 * or straight from a file descriptor. Callers must send exactly as many body bytes as the header
 * announced, since the client finds the next answer by that count. Both steps go to the same
 * ClientSocket and share its stall limit.
 */
#include "media/serving/http_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <boost/asio/write.hpp>
#include <cerrno>
#include <ctime>

#include "media/serving/http_date.h"

namespace tessel {

namespace http = boost::beast::http;

namespace {

void applyHeaders(http::response<http::empty_body>& response, const HeaderList& headers) {
    response.set(http::field::date, formatHttpDate(std::time(nullptr)));
    // set replaces a field of the same name, so a Date in `headers` would win over the one above,
    // and a name listed twice keeps its last value.
    for (const auto& [name, value] : headers) response.set(name, value);
}

}  // namespace

bool HttpConnection::sendHeader(const HttpRequest& request, unsigned status,
                                const HeaderList& headers, unsigned long long contentLength,
                                bool withLength) {
    http::response<http::empty_body> response{static_cast<http::status>(status),
                                              request.version()};
    applyHeaders(response, headers);
    if (withLength) response.content_length(contentLength);
    // The request decides whether the connection stays open; Beast adds the Connection field that
    // the HTTP version calls for.
    response.keep_alive(request.keep_alive());
    http::response_serializer<http::empty_body> serializer{response};
    boost::beast::error_code error;
    http::write_header(socket_, serializer, error);
    return !error;
}

bool HttpConnection::sendText(const HttpRequest& request, unsigned status,
                              const HeaderList& headers, const std::string& body) {
    if (!sendHeader(request, status, headers, body.size())) return false;
    if (request.method() == http::verb::head) return true;
    return sendBytes(body);
}

bool HttpConnection::sendBytes(const std::string& bytes) {
    boost::system::error_code error;
    // write repeats write_some until the whole string is out or an error occurs.
    boost::asio::write(socket_, boost::asio::buffer(bytes), error);
    return !error;
}

bool HttpConnection::sendFileRange(int fd, unsigned long long offset, unsigned long long length) {
    const int out = socket_.fd();
    auto position = static_cast<off_t>(offset);
    while (length > 0) {
        const size_t chunk = length > (1ull << 30) ? (1u << 30) : static_cast<size_t>(length);
        // sendfile advances `position` by what it sent and leaves the descriptor's own offset
        // alone, so a retry or the next chunk resumes in the right place. A range of 2.5 GiB takes
        // at least three calls.
        const ssize_t sent = ::sendfile(out, fd, &position, chunk);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                boost::system::error_code error;
                if (!socket_.waitWritable(error)) return false;
                continue;
            }
            return false;
        }
        // The file got shorter than its advertised length: the answer cannot
        // be completed, so the connection must close.
        if (sent == 0) return false;
        length -= static_cast<unsigned long long>(sent);
    }
    return true;
}

void HttpConnection::cork() {
    int on = 1;
    setsockopt(socket_.fd(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

// Clearing the option also pushes out a last partial packet that was held back.
void HttpConnection::uncork() {
    int off = 0;
    setsockopt(socket_.fd(), IPPROTO_TCP, TCP_CORK, &off, sizeof off);
}

}  // namespace tessel
