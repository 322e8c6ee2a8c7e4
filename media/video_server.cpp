/*
 * Serves the files of the configured clip folder over HTTP on the loopback address. runVideoServer
 * accepts connections and gives each to a detached thread in serveConnection, which reads one
 * request after another and passes it to answer. That checks the Host header, insists on a clean
 * path and hands clip requests to serveClip, which opens the file for serveOpenFile to send. The
 * bool these functions return travels back up to serveConnection, where false ends the connection.
 * The threads share the config by reference, so it must outlive them.
 */
#include "media/video_server.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <memory>
#include <strings.h>
#include <thread>

#include "media/background_task.h"
#include "media/clean_path.h"
#include "media/file_response.h"
#include "media/http_connection.h"
#include "media/percent_decode.h"

namespace tessel {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kClipRoute = "/video/";

// Closes the descriptor on every way out of serveClip; -1 from a failed open is left alone. It
// must not be copied, since both copies would close the same descriptor.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) close(fd);
    }
};

HeaderList textHeaders(HeaderList headers) {
    headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    return headers;
}

// Only a page talking to this very server (not another site that resolved
// its own name to 127.0.0.1) may use it.
bool hostIsThisServer(const HttpRequest& request, int port) {
    const auto found = request.find(http::field::host);
    // A request without a Host header is refused. The port is part of the comparison: on port 8080
    // "localhost:8080" passes and plain "localhost" does not.
    if (found == request.end()) return false;
    const std::string host(found->value());
    const std::string suffix = ":" + std::to_string(port);
    return strcasecmp(host.c_str(), ("127.0.0.1" + suffix).c_str()) == 0 ||
           strcasecmp(host.c_str(), ("localhost" + suffix).c_str()) == 0;
}

// Compares text only, so both paths must have been through cleanPath first. The added slash keeps
// /clips from matching /clips-old/a.mp4; for the root it is left out, because "//" would match no
// clean path.
bool isInsideFolder(const std::string& fullPath, const std::string& folder) {
    if (fullPath == folder) return true;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return fullPath.compare(0, prefix.size(), prefix) == 0;
}

// The clip route: maps the name after "/video/" into the clip folder and
// serves that file. Every answer carries the interface's origin.
bool serveClip(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
               const Config& config) {
    const HeaderList headers = {{"Access-Control-Allow-Origin", kInterfaceOrigin}};
    auto fail = [&](unsigned status, const std::string& message) {
        return connection.sendText(request, status, textHeaders(headers), message + "\n");
    };

    // Decoding comes before cleanPath and the folder check, so that they judge the same path the
    // system calls receive: a%20b.mp4 is looked up as "a b.mp4".
    const auto name = decodePercentEscapes(rawPath.substr(kClipRoute.size()));
    if (name && name->empty()) return fail(400, "missing file name");
    // A NUL would cut the path short at the system call.
    if (!name || name->find('\0') != std::string::npos) return fail(400, "invalid path");

    const std::string folderSetting = config.videoPath();
    // With an empty setting the joined path below would start at the root of the file system.
    if (folderSetting.empty()) return fail(400, "invalid path");
    const std::string folder = cleanPath(folderSetting);
    const std::string fullPath = cleanPath(folderSetting + "/" + *name);
    if (!isInsideFolder(fullPath, folder)) return fail(400, "invalid path");

    struct stat info {};
    // Only a missing file is settled here. Other failures go on to open, whose errno chooses
    // between 403 and 500.
    if (stat(fullPath.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return fail(404, "file not found");
    }
    const FileCloser file{open(fullPath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == EACCES || errno == EPERM) return fail(403, "403 Forbidden");
        return fail(500, "500 Internal Server Error");
    }
    // Asks again through the descriptor, so that type and size belong to the file that was opened
    // even if the path has been replaced since the first look.
    if (fstat(file.fd, &info) != 0) return fail(500, "500 Internal Server Error");
    // Folders are not listed: the interface only ever asks for files.
    if (!S_ISREG(info.st_mode)) return fail(403, "403 Forbidden");

    const size_t slash = fullPath.rfind('/');
    // The descriptor stays with `file`, which closes it after serveOpenFile has returned.
    return serveOpenFile(connection, request, file.fd, info, fullPath.substr(slash + 1), headers);
}

bool redirect(HttpConnection& connection, const HttpRequest& request, const std::string& location,
              std::string_view query) {
    // The query is joined on again, as the caller split it off: /video/a.mp4 with t=3 gives
    // /video/a.mp4?t=3.
    std::string target = location;
    if (!query.empty()) target += "?" + std::string(query);
    return connection.sendText(request, 301,
                               {{"Location", target}, {"Content-Type", "text/html; charset=utf-8"}},
                               "<a href=\"" + target + "\">Moved Permanently</a>.\n\n");
}

// Routes one request. Returns false when the connection must close.
bool answer(HttpConnection& connection, const HttpRequest& request, const Config& config,
            int port) {
    if (!hostIsThisServer(request, port)) {
        return connection.sendText(request, 403, textHeaders({}), "forbidden\n");
    }
    const std::string_view target = asStd(request.target());
    const size_t question = target.find('?');
    const std::string_view rawPath = target.substr(0, question);
    // Without a question mark, question + 1 would wrap round to 0 and the whole target would be
    // taken for the query.
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

    // A target without a leading slash, such as the "*" of an OPTIONS request, falls through to
    // the 404.
    if (!rawPath.empty() && rawPath.front() == '/') {
        const std::string cleaned = cleanRequestPath(rawPath);
        // Must come before the route tests: from here on the raw path is already clean, and plain
        // text comparison is enough. Escapes are still in it; serveClip decodes them.
        if (cleaned != rawPath) return redirect(connection, request, cleaned, query);
        if (rawPath == "/video") return redirect(connection, request, "/video/", query);
        if (rawPath.substr(0, kClipRoute.size()) == kClipRoute) {
            return serveClip(connection, request, rawPath, config);
        }
    }
    return connection.sendText(request, 404, textHeaders({}), "404 page not found\n");
}

void serveConnection(int fd, const Config& config, int port) {
    // Linux takes at most fifteen characters for a thread name and refuses a longer one.
    pthread_setname_np(pthread_self(), "tessel-http");
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.assign(tcp::v4(), fd, error);
    // The socket owns the descriptor only once assign has succeeded, so until then it has to be
    // closed by hand.
    if (error) {
        close(fd);
        return;
    }
    HttpConnection connection(socket);
    // Lives outside the loop because a read may already have taken in bytes of the next request.
    // The parser is new in each round, as one parser reads one message.
    boost::beast::flat_buffer buffer;
    while (true) {
        http::request_parser<http::string_body> parser;
        // 1 << 20 is 1,048,576 bytes. A larger body makes the read fail and is answered with the
        // 400 below.
        parser.body_limit(1 << 20);
        http::read(socket, buffer, parser, error);
        if (error) {
            // A peer that hangs up gets no answer. After other errors it is unknown where the next
            // request would begin, so the 400 is followed by closing.
            if (error != http::error::end_of_stream && error != asio::error::eof &&
                error != asio::error::connection_reset) {
                // No request was parsed, but sendText needs one to answer, so a plain one is made
                // up, with keep-alive off.
                HttpRequest badRequest{http::verb::get, "/", 11};
                badRequest.keep_alive(false);
                connection.sendText(badRequest, 400, textHeaders({}), "400 Bad Request\n");
            }
            break;
        }
        const HttpRequest request = parser.release();
        connection.cork();
        // The result is held until uncork has run, so that the last answer of a connection is
        // uncorked too.
        const bool keepGoing = answer(connection, request, config, port);
        connection.uncork();
        if (!keepGoing || !request.keep_alive()) break;
    }
    socket.shutdown(tcp::socket::shutdown_send, error);
}

__attribute__((format(printf, 2, 3))) void printLine(std::FILE* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    // Output to a pipe or file is buffered, and the line would otherwise show up late.
    std::fflush(out);
}

// Errors that concern one connection or a shortage that may pass, such as EMFILE when descriptors
// run out. The accept loop tries again after these; others end the server.
bool isPassingAcceptError(int error) {
    switch (error) {
        case EINTR:
        case EAGAIN:
        case ECONNABORTED:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case EPROTO:
        case EPERM:
            return true;
        default:
            return false;
    }
}

}  // namespace

void runVideoServer(const Config& config, EventSink& events, std::FILE* out,
                    const std::function<void()>& onListening) {
    const int port = config.effectivePort();
    // sendfile(2) has no MSG_NOSIGNAL: a player that drops a connection
    // mid-stream must end that stream, not the whole program.
    signal(SIGPIPE, SIG_IGN);
    asio::io_context io;
    tcp::acceptor acceptor(io);
    boost::system::error_code error;
    std::string failure;
    const auto address = "listen tcp 127.0.0.1:" + std::to_string(port) + ": ";
    // Each step is tried only if the one before it worked. reuse_address lets a restarted server
    // bind while connections of its last run are still in TIME_WAIT. The error of set_option is
    // replaced by that of bind, so it does not stop the start by itself.
    if (acceptor.open(tcp::v4(), error); error) {
        failure = address + "socket: " + error.message();
    } else if (acceptor.set_option(tcp::acceptor::reuse_address(true), error);
               acceptor.bind({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)},
                             error),
               error) {
        failure = address + "bind: " + error.message();
    } else if (acceptor.listen(asio::socket_base::max_listen_connections, error); error) {
        failure = address + "listen: " + error.message();
    }

    if (failure.empty()) {
        if (onListening) onListening();
        while (true) {
            // accept4 sets close-on-exec together with the accept, leaving no moment in which a
            // program started by another thread could inherit the socket.
            const int client = accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // serveConnection takes over the descriptor. std::cref is needed because
                // std::thread would otherwise copy the config.
                std::thread(serveConnection, client, std::cref(config), port).detach();
                continue;
            }
            if (isPassingAcceptError(errno)) {
                // With descriptors used up, the waiting connection stays in the queue and accept
                // fails again at once; the pause keeps the loop from spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            failure = "accept tcp 127.0.0.1:" + std::to_string(port) + ": " +
                      std::strerror(errno);
            break;
        }
    }

    // Reached when setting up failed and also when accept met a lasting error, so both end in the
    // same message and event.
    printLine(out, "HTTP server failed to listen on port %d: %s\n", port, failure.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    events.emit("server-port-conflict", port);
}

void startVideoServer() {
    startBackgroundTask("tessel-server", [] { runVideoServer(appConfig(), appEvents()); });
}

}  // namespace tessel
