/*
 * Lets a test speak HTTP/1.1 to a server on the loopback address and examine the answers as plain
 * values. The constructor connects, then a call writes one request and blocks until one answer is
 * parsed into a Reply, so requests and answers alternate on the same socket. Bytes read beyond an
 * answer wait in a buffer kept between calls. Network errors leave as exceptions.
 */
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessel::testing {

struct Reply {
    unsigned status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The lookup is exact, so name must be in lower case.
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "<none>" : found->second;
    }
};

// A plain HTTP/1.1 client over one loopback connection, reused across
// requests (keep-alive).
class HttpClient {
public:
    explicit HttpClient(int port) : port_(port), socket_(io_) {
        socket_.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    }

    Reply send(const std::string& method, const std::string& target,
               const std::vector<std::pair<std::string, std::string>>& headers = {},
               const std::string* host = nullptr) {
        namespace http = boost::beast::http;
        http::request<http::empty_body> request{http::string_to_verb(method), target, 11};
        request.set(http::field::host, host ? *host : "127.0.0.1:" + std::to_string(port_));
        // Replaces an earlier value, so a Host entry here wins over the host argument.
        for (const auto& [name, value] : headers) request.set(name, value);
        http::write(socket_, request);
        // A HEAD answer may state a length but carries no body; without this flag the read would
        // wait for it.
        return read(method == "HEAD");
    }

    // Sends bytes exactly as given, then reads one answer.
    Reply sendRaw(const std::string& bytes) {
        boost::asio::write(socket_, boost::asio::buffer(bytes));
        return read(false);
    }

private:
    Reply read(bool headOnly) {
        namespace http = boost::beast::http;
        http::response_parser<http::string_body> parser;
        // Beast stops at 8 MB by default, too little for large files.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        parser.skip(headOnly);
        http::read(socket_, buffer_, parser);
        const auto& response = parser.get();
        Reply reply;
        reply.status = response.result_int();
        for (const auto& field : response) {
            std::string name(field.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            reply.headers[name] = std::string(field.value());
        }
        reply.body = response.body();
        return reply;
    }

    int port_;
    // Declared before the socket, which is built on it.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// A port nobody listens on right now: bound to 0, then released.
inline int freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(
        io, {boost::asio::ip::address_v4::loopback(), 0});
    // The port is free again on return, so bind it soon.
    return acceptor.local_endpoint().port();
}

}  // namespace tessel::testing
