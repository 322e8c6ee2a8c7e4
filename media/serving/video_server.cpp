#include "media/serving/video_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "media/clean_path.h"
#include "media/print_line.h"
#include "media/serving/client_socket.h"
#include "media/serving/clip_route.h"
#include "media/serving/connection_slots.h"
#include "media/serving/http_connection.h"
#include "media/serving/peer_owner.h"
#include "media/serving/picture_route.h"
#include "media/serving/preview_route.h"
#include "media/serving/text_answers.h"

namespace tessel {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

// Only a page talking to this very server (not another site that resolved
// its own name to 127.0.0.1) may use it.
bool hostIsThisServer(const HttpRequest& request, int port) {
    const auto found = request.find(http::field::host);
    if (found == request.end()) return false;
    const std::string host(found->value());
    const std::string suffix = ":" + std::to_string(port);
    return strcasecmp(host.c_str(), ("127.0.0.1" + suffix).c_str()) == 0 ||
           strcasecmp(host.c_str(), ("localhost" + suffix).c_str()) == 0;
}

// Routes one request. Returns false when the connection must close.
bool answer(HttpConnection& connection, const HttpRequest& request, const Config& config,
            int port) {
    if (!hostIsThisServer(request, port)) {
        return sendTextLine(connection, request, 403, "forbidden");
    }
    const std::string_view target = asStd(request.target());
    const size_t question = target.find('?');
    const std::string_view rawPath = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

    if (!rawPath.empty() && rawPath.front() == '/') {
        const std::string cleaned = cleanRequestPath(rawPath);
        if (cleaned != rawPath) return sendMovedPermanently(connection, request, cleaned, query);
        if (rawPath == "/video") return sendMovedPermanently(connection, request, "/video/", query);
        if (rawPath.substr(0, kClipRoute.size()) == kClipRoute) {
            return serveClip(connection, request, rawPath, config);
        }
        if (rawPath.substr(0, kPictureRoute.size()) == kPictureRoute) {
            return servePicture(connection, request, rawPath, query, config);
        }
        if (rawPath.substr(0, kPreviewRoute.size()) == kPreviewRoute) {
            return servePreview(connection, request, rawPath, query, config);
        }
    }
    return sendTextLine(connection, request, 404, "404 page not found");
}

bool isQuietEnd(const boost::system::error_code& error) {
    return error == http::error::end_of_stream || error == asio::error::eof ||
           error == asio::error::connection_reset || error == asio::error::timed_out ||
           error == asio::error::broken_pipe || error == asio::error::not_connected;
}

void serveRequests(ClientSocket& socket, ConnectionSlots& slots, ConnectionSlots::Id slot,
                   const Config& config, int port, const ServerLimits& limits) {
    HttpConnection connection(socket);
    boost::beast::flat_buffer buffer;
    while (true) {
        slots.markIdle(slot);
        socket.setReadDeadline(ClientSocket::Clock::now() + limits.requestTime);
        http::request_parser<http::string_body> parser;
        parser.body_limit(1 << 20);
        boost::system::error_code error;
        http::read(socket, buffer, parser, error);
        if (error) {
            if (!isQuietEnd(error)) {
                HttpRequest badRequest{http::verb::get, "/", 11};
                badRequest.keep_alive(false);
                sendTextLine(connection, badRequest, 400, "400 Bad Request");
            }
            return;
        }
        slots.markBusy(slot);
        const HttpRequest request = parser.release();
        connection.cork();
        const bool keepGoing = answer(connection, request, config, port);
        connection.uncork();
        if (!keepGoing || !request.keep_alive()) return;
    }
}

// Owns one connection: serves it, then gives its slot back and closes it.
// Nothing thrown here may reach the thread's edge and end the program.
void serveConnection(ClientSocket* raw, ConnectionSlots& slots, ConnectionSlots::Id slot,
                     const Config& config, int port, const ServerLimits& limits) {
    pthread_setname_np(pthread_self(), "tessel-http");
    std::unique_ptr<ClientSocket> socket(raw);
    try {
        serveRequests(*socket, slots, slot, config, port, limits);
    } catch (...) {
        // An answer that could not be built (no memory) ends this connection.
    }
    shutdown(socket->fd(), SHUT_WR);
    slots.release(slot);
}

// Serves only the user that runs the program: another account on the
// machine may not read the clips.
bool peerIsOurUser(int client, const sockaddr_in& peer) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(client, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET) {
        return false;
    }
    const auto owner = loopbackPeerOwner(local, peer);
    return owner && *owner == geteuid();
}

// Binds 127.0.0.1:port and listens; the socket is close-on-exec from its
// creation, so no child process (WebKit's, a browser) holds the port.
int openListener(int port, std::string& failure) {
    const auto address = "listen tcp 127.0.0.1:" + std::to_string(port) + ": ";
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failure = address + "socket: " + std::strerror(errno);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<uint16_t>(port));
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) {
        failure = address + "bind: " + std::strerror(errno);
    } else if (listen(fd, SOMAXCONN) != 0) {
        failure = address + "listen: " + std::strerror(errno);
    }
    if (failure.empty()) return fd;
    close(fd);
    return -1;
}

// Out of descriptors, threads or memory: the server waits and tries again
// rather than failing.
bool isShortOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool isPassingAcceptError(int error) {
    switch (error) {
        case EINTR:
        case EAGAIN:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
            return true;
        default:
            return isShortOfResources(error);
    }
}

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Accepts connections for ever; returns the failure text when accepting
// fails for good.
std::string acceptConnections(int listener, const Config& config, int port,
                              const ServerLimits& limits) {
    // Lives as long as the connection threads that use it: until the
    // process ends.
    auto* slots = new ConnectionSlots(limits.connections);
    while (true) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int client = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length,
                                   SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            const int error = errno;
            if (!isPassingAcceptError(error)) {
                return "accept tcp 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(error);
            }
            if (isShortOfResources(error)) {
                slots->evictOldestIdle();
                pause(10);
            }
            continue;
        }
        if (!peerIsOurUser(client, peer)) {
            close(client);
            continue;
        }
        const ConnectionSlots::Id slot = slots->admit(client);
        if (slot == 0) {
            close(client);
            continue;
        }
        auto* socket = new (std::nothrow) ClientSocket(client, limits.writeStall);
        bool started = false;
        if (socket) {
            try {
                std::thread(serveConnection, socket, std::ref(*slots), slot, std::cref(config),
                            port, limits)
                    .detach();
                started = true;
            } catch (const std::system_error&) {
                // No thread to be had: this connection is refused.
            }
        }
        if (!started) {
            slots->release(slot);
            if (socket)
                delete socket;
            else
                close(client);
            pause(10);
        }
    }
}

}  // namespace

void runVideoServer(const Config& config, EventSink& events, std::FILE* out,
                    const std::function<void()>& onListening, const ServerLimits& limits) {
    const int port = config.effectivePort();
    // sendfile(2) has no MSG_NOSIGNAL: a player that drops a connection
    // mid-stream must end that stream, not the whole program.
    signal(SIGPIPE, SIG_IGN);
    std::string failure;
    const int listener = openListener(port, failure);
    if (listener >= 0) {
        if (onListening) onListening();
        failure = acceptConnections(listener, config, port, limits);
        close(listener);
    }

    printLine(out, "HTTP server failed to listen on port %d: %s\n", port, failure.c_str());
    pause(500);
    events.emit("server-port-conflict", port);
}

}  // namespace tessel
