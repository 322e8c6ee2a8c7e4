/*
 * Exercises the clip server through real HTTP connections to the loopback address and checks
 * status, headers and body against the files on disk. The suite prepares one clip folder and one
 * running server, and most tests only send requests to that pair. Files a test adds to the folder
 * stay there for the tests after it, so a new name must not be one that a table expects to be
 * missing. Tests that need another configuration or another user take a fresh port and start a
 * server of their own.
 */
#include "media/serving/video_server.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "media/serving/http_date.h"
#include "tests/media/http_client.h"
#include "tests/media/server_fixture.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using testing::freePort;
using testing::newConfig;
using testing::RecordingSink;
using testing::startServer;
using testing::HttpClient;
using testing::readAll;
using testing::Reply;
using testing::TempDir;
using testing::writeFile;

// Reads in binary so that the result can be compared with a reply body byte for byte. A file that
// cannot be opened gives an empty string, so a wrong name shows only in the comparison that
// follows.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whole seconds, which is also the resolution of an HTTP date, so the value can be compared
// exactly with Last-Modified. If stat fails, the zeroed struct gives 0.
std::time_t modifiedTime(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtime;
}

// The folder, configuration and port are static because googletest makes a new fixture object for
// each test, while the server is started once for the whole suite.
class VideoServerTest : public ::testing::Test {
protected:
    // Fills the folder before the server starts. Needs ffmpeg with libx264 on the PATH; a failed
    // assertion returns from here at once, with no server started.
    static void SetUpTestSuite() {
        temp_ = new TempDir;
        const std::string clip = *temp_ / "sample.mp4";
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=10 "
            "-c:v libx264 -pix_fmt yuv420p '" + clip + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string sample = readFile(clip);
        // Every name gets the same MP4 bytes, so a type such as video/webm can only come from the
        // name. The list includes a name that is not valid UTF-8 and one with a backslash, which
        // Linux treats as an ordinary character.
        for (const auto* name : {"a b/c#1.mp4", "视频.mp4", "bad\xff.mp4", "a.mp4", "clip.webm",
                                 "clip.mkv", "clip.avi", "clip.unknownext", "..\\x.mp4"}) {
            writeFile(folder() + "/" + name, sample);
        }
        std::string pattern;
        // The values repeat every 251 bytes, not at a round distance, so a slice taken from a
        // wrong offset such as 100 or 256 bytes away does not match. Byte 500, for example, is 500
        // % 251 = 249.
        for (int i = 0; i < 1000; ++i) pattern.push_back(static_cast<char>(i % 251));
        writeFile(folder() + "/pattern.mp4", pattern);
        // Lies beside the clip folder, so "../secret.mp4" seen from that folder names it. Its text
        // differs from every clip, which makes it recognisable in a reply.
        writeFile(*temp_ / "secret.mp4", "outside the folder");
        std::filesystem::create_directory(folder() + "/sub");
        ASSERT_EQ(mkfifo((folder() + "/fifo.mp4").c_str(), 0644), 0);
        // A link to a single file is followed even when its target lies outside the folder; the
        // links to directories below are the ones whose contents must not be found.
        std::filesystem::create_symlink(*temp_ / "secret.mp4", folder() + "/inlink.mp4");
        std::filesystem::create_directory_symlink("/etc", folder() + "/etc-link");
        std::filesystem::create_directory_symlink(folder() + "/sub", folder() + "/sub-link");
        writeFile(folder() + "/sub/in sub.mp4", sample);

        port_ = freePort();
        config_ = &newConfig(folder(), port_);
        startServer(*config_);
    }

    static std::string folder() { return *temp_ / "clips"; }

    static TempDir* temp_;
    static Config* config_;
    static int port_;
};

TempDir* VideoServerTest::temp_ = nullptr;
Config* VideoServerTest::config_ = nullptr;
int VideoServerTest::port_ = 0;

// Runs a table of request targets, each sent as written, and checks the status, the body and the
// headers that depend on the kind of answer.
TEST_F(VideoServerTest, RoutesAndClipHandlerAnswers) {
    struct Case {
        std::string target;
        unsigned status;
        std::string body;  // "=FILE" compares with that file in the clip folder
        // The text reply.header gives for a header that is absent, so a case without a location
        // also checks that none was sent.
        std::string location = "<none>";
    };
    // Dots and slashes written plainly are tidied by a redirect, while escaped ones reach the path
    // check: "sub/../a.mp4" answers 301, but "..%2Fsecret.mp4" decodes to "../secret.mp4" and
    // answers 400. The names of 300 and 5000 letters exceed Linux's limits of 255 bytes for a name
    // and 4096 for a path, and must still count as files not found.
    const Case cases[] = {
        {"/video/a%20b/c%231.mp4", 200, "=a b/c#1.mp4"},
        {"/video/%E8%A7%86%E9%A2%91.mp4", 200, "=视频.mp4"},
        {"/video/bad%FF.mp4", 200, "=bad\xff.mp4"},
        {"/video/x+y=z.webm", 404, "file not found\n"},
        {"/video/inlink.mp4", 200, "outside the folder"},
        {"/video/sub/in%20sub.mp4", 200, "=sub/in sub.mp4"},
        // Behind a folder link lies nothing of the library's, inside or out.
        {"/video/etc-link/hostname", 404, "file not found\n"},
        {"/video/sub-link/in%20sub.mp4", 404, "file not found\n"},
        {"/video/", 400, "missing file name\n"},
        {"/video/..%2Fsecret.mp4", 400, "invalid path\n"},
        {"/video/sub%2F..%2F..%2Fsecret.mp4", 400, "invalid path\n"},
        {"/video/..%5Cx.mp4", 200, "=..\\x.mp4"},  // a backslash is part of a name here
        {"/video/..%5Csecret.mp4", 404, "file not found\n"},
        {"/video/a.mp4%00.txt", 400, "invalid path\n"},
        {"/video/a%zz.mp4", 400, "invalid path\n"},
        {"/video/missing.mp4", 404, "file not found\n"},
        {"/video/sub", 403, "403 Forbidden\n"},
        // Answered at once: nothing waits for a writer to open the FIFO.
        {"/video/fifo.mp4", 403, "403 Forbidden\n"},
        {"/video/" + std::string(300, 'n') + ".mp4", 404, "file not found\n"},
        {"/video/sub/" + std::string(5000, 'n') + ".mp4", 404, "file not found\n"},
        {"/video", 301, "<a href=\"/video/\">Moved Permanently</a>.\n\n", "/video/"},
        {"/video//a.mp4", 301, "<a href=\"/video/a.mp4\">Moved Permanently</a>.\n\n",
         "/video/a.mp4"},
        {"/video/sub/../a.mp4?t=1", 301, "<a href=\"/video/a.mp4?t=1\">Moved Permanently</a>.\n\n",
         "/video/a.mp4?t=1"},
        {"/video/./a.mp4", 301, "<a href=\"/video/a.mp4\">Moved Permanently</a>.\n\n",
         "/video/a.mp4"},
        {"/videos/a.mp4", 404, "404 page not found\n"},
        {"/", 404, "404 page not found\n"},
    };
    HttpClient client(port_);  // one connection for all: keep-alive
    for (const auto& c : cases) {
        const Reply reply = client.send("GET", c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        // rfind with position 0 tests for a prefix. "=a b/c#1.mp4" thus compares with the file "a
        // b/c#1.mp4" in the clip folder, and a body without "=" is taken literally.
        const std::string body =
            c.body.rfind("=", 0) == 0 ? readFile(folder() + "/" + c.body.substr(1)) : c.body;
        EXPECT_EQ(reply.body, body) << c.target;
        EXPECT_EQ(reply.header("location"), c.location) << c.target;
        // The header belongs to answers about clips, errors included. Redirects and paths outside
        // "/video/" must come without it, so "/video/" with its 400 has it and "/video" with its
        // 301 does not.
        const bool clipRoute = c.status != 301 && c.target.rfind("/video/", 0) == 0;
        EXPECT_EQ(reply.header("access-control-allow-origin"),
                  clipRoute ? "tessel://app" : "<none>")
            << c.target;
        if (c.status >= 400) {
            EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << c.target;
            EXPECT_EQ(reply.header("x-content-type-options"), "nosniff") << c.target;
        }
    }
}

// The Host header must name the loopback address or localhost, in either case of letters, together
// with the server's own port. Putting a 1 before the port gives a different number: 8080 becomes
// 18080.
TEST_F(VideoServerTest, AnswersOnlyRequestsAddressedToItself) {
    const std::string port = std::to_string(port_);
    const std::pair<std::string, unsigned> cases[] = {
        {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"LOCALHOST:" + port, 200},
        {"evil.example:" + port, 403}, {"127.0.0.1", 403}, {"localhost", 403},
        {"127.0.0.1:1" + port, 403}, {"", 403},
    };
    for (const auto& [host, status] : cases) {
        // A connection for each case keeps one refusal from affecting the next request.
        HttpClient client(port_);
        const Reply reply = client.send("GET", "/video/a.mp4", {}, &host);
        EXPECT_EQ(reply.status, status) << host;
        if (status == 403) {
            EXPECT_EQ(reply.body, "forbidden\n") << host;
        }
    }
    HttpClient client(port_);
    // HTTP/1.0 permits a request without a Host header; it is refused like an empty one.
    EXPECT_EQ(client.sendRaw("GET /video/a.mp4 HTTP/1.0\r\n\r\n").status, 403u);
}

// Covers single ranges on a file of 1000 bytes. An end past the file is cut back, so 950-5000
// yields bytes 950 to 999, 50 in all, and a suffix longer than the file yields all of it. A start
// at or past 1000 gives 416.
TEST_F(VideoServerTest, ServesByteRanges) {
    std::string pattern = readFile(folder() + "/pattern.mp4");
    const std::string lastModified = formatHttpDate(modifiedTime(folder() + "/pattern.mp4"));
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
        std::string contentRange;
        // Position and size of the expected body within the pattern; a 416 case does not use them.
        size_t from, length;
    };
    // The 23-digit numbers do not fit in 64 bits, yet must act as very large values: as an end or
    // a suffix they are cut to the file, as a start they lie beyond it. An If-Range date that
    // differs from Last-Modified cancels the range, so the whole file comes with 200.
    const Case cases[] = {
        {{}, 200, "<none>", 0, 1000},
        {{{"Range", "bytes=0-"}}, 206, "bytes 0-999/1000", 0, 1000},
        {{{"Range", "bytes=100-199"}}, 206, "bytes 100-199/1000", 100, 100},
        {{{"Range", "bytes=-300"}}, 206, "bytes 700-999/1000", 700, 300},
        {{{"Range", "bytes=-5000"}}, 206, "bytes 0-999/1000", 0, 1000},
        {{{"Range", "bytes=900-"}}, 206, "bytes 900-999/1000", 900, 100},
        {{{"Range", "bytes=950-5000"}}, 206, "bytes 950-999/1000", 950, 50},
        {{{"Range", "bytes=990-99999999999999999999999"}}, 206, "bytes 990-999/1000", 990, 10},
        {{{"Range", "bytes=-99999999999999999999999"}}, 206, "bytes 0-999/1000", 0, 1000},
        {{{"Range", "bytes=99999999999999999999999-"}}, 416, "bytes */1000", 0, 0},
        {{{"Range", "bytes=1000-"}}, 416, "bytes */1000", 0, 0},
        {{{"Range", "bytes=5000-6000, 2000-"}}, 416, "bytes */1000", 0, 0},
        {{{"Range", "bytes=oops"}}, 416, "bytes */1000", 0, 0},
        {{{"Range", "bytes=10-20"}, {"If-Range", lastModified}}, 206, "bytes 10-20/1000", 10, 11},
        {{{"Range", "bytes=10-20"}, {"If-Range", "Mon, 01 Jan 2001 00:00:00 GMT"}}, 200, "<none>",
         0, 1000},
    };
    HttpClient client(port_);
    for (const auto& c : cases) {
        const std::string label = c.headers.empty() ? "plain" : c.headers[0].second;
        const Reply reply = client.send("GET", "/video/pattern.mp4", c.headers);
        EXPECT_EQ(reply.status, c.status) << label;
        EXPECT_EQ(reply.header("content-range"), c.contentRange) << label;
        EXPECT_EQ(reply.header("accept-ranges"), "bytes") << label;
        EXPECT_EQ(reply.header("last-modified"), lastModified) << label;
        if (c.status != 416) {
            EXPECT_EQ(reply.body, pattern.substr(c.from, c.length)) << label;
            EXPECT_EQ(reply.header("content-length"), std::to_string(c.length)) << label;
            EXPECT_EQ(reply.header("content-type"), "video/mp4") << label;
        }
    }
}

// Takes the multipart body apart by its boundary and checks each part against the pattern, then
// the length of the whole.
TEST_F(VideoServerTest, SeveralRangesMakeAMultipartAnswer) {
    const std::string pattern = readFile(folder() + "/pattern.mp4");
    HttpClient client(port_);
    const Reply reply = client.send("GET", "/video/pattern.mp4", {{"Range", "bytes=0-9, 500-504,-3"}});
    ASSERT_EQ(reply.status, 206u);
    const std::string type = reply.header("content-type");
    const std::string prefix = "multipart/byteranges; boundary=";
    ASSERT_EQ(type.substr(0, prefix.size()), prefix);
    const std::string delimiter = "--" + type.substr(prefix.size());

    struct Part {
        std::string headers, data;
    };
    std::vector<Part> parts;
    size_t at = reply.body.find(delimiter);
    // After a delimiter comes either "--", which ends the body, or a line break, the part's
    // headers, a blank line and the data. The line break before the next delimiter belongs to that
    // delimiter, so the data stops in front of it.
    while (at != std::string::npos) {
        at += delimiter.size();
        if (reply.body.compare(at, 2, "--") == 0) break;
        const size_t headersEnd = reply.body.find("\r\n\r\n", at);
        const size_t next = reply.body.find("\r\n" + delimiter, headersEnd);
        ASSERT_NE(next, std::string::npos);
        parts.push_back({reply.body.substr(at + 2, headersEnd - at - 2),
                         reply.body.substr(headersEnd + 4, next - headersEnd - 4)});
        // Steps over the line break only, so the next round starts on the delimiter itself, as the
        // first one did.
        at = next + 2;
    }
    // Must stop the test on a mismatch, since the loop below uses the part numbers as indexes into
    // the three expected entries. The suffix -3 of 1000 bytes starts at 997.
    ASSERT_EQ(parts.size(), 3u);
    const std::tuple<std::string, size_t, size_t> expected[] = {
        {"bytes 0-9/1000", 0, 10}, {"bytes 500-504/1000", 500, 5}, {"bytes 997-999/1000", 997, 3}};
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& [range, from, length] = expected[i];
        EXPECT_NE(parts[i].headers.find("Content-Range: " + range), std::string::npos) << i;
        EXPECT_NE(parts[i].headers.find("Content-Type: video/mp4"), std::string::npos) << i;
        EXPECT_EQ(parts[i].data, pattern.substr(from, length)) << i;
    }
    // The length counts the delimiters and part headers too, not just the 10 + 5 + 3 = 18 bytes of
    // data.
    EXPECT_EQ(reply.header("content-length"), std::to_string(reply.body.size()));
}

// A date equal to or later than the file's gives 304, one second earlier gives the whole file, and
// an unreadable date is ignored. HEAD has the status and length of the matching GET but no body.
TEST_F(VideoServerTest, ConditionalRequestsAndHead) {
    const std::time_t modified = modifiedTime(folder() + "/a.mp4");
    const std::string size = std::to_string(std::filesystem::file_size(folder() + "/a.mp4"));
    struct Case {
        std::string method;
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
        bool hasBody;
    };
    const Case cases[] = {
        {"GET", {{"If-Modified-Since", formatHttpDate(modified)}}, 304, false},
        {"GET", {{"If-Modified-Since", formatHttpDate(modified + 3600)}}, 304, false},
        {"GET", {{"If-Modified-Since", formatHttpDate(modified - 1)}}, 200, true},
        {"GET", {{"If-Modified-Since", "not a date"}}, 200, true},
        {"HEAD", {}, 200, false},
        {"HEAD", {{"Range", "bytes=0-99"}}, 206, false},
    };
    HttpClient client(port_);
    for (const auto& c : cases) {
        const std::string label = c.method + (c.headers.empty() ? "" : " " + c.headers[0].second);
        const Reply reply = client.send(c.method, "/video/a.mp4", c.headers);
        EXPECT_EQ(reply.status, c.status) << label;
        EXPECT_EQ(reply.body, c.hasBody ? readFile(folder() + "/a.mp4") : "") << label;
        EXPECT_EQ(reply.header("last-modified"), formatHttpDate(modified)) << label;
        EXPECT_EQ(reply.header("accept-ranges"), "bytes") << label;
        if (c.method == "HEAD") {
            // A ranged HEAD announces the size of the range, bytes 0 to 99, and not that of the
            // file.
            EXPECT_EQ(reply.header("content-length"), c.status == 200 ? size : "100") << label;
        }
    }
}

// The files all hold MP4 data, so "clip.webm" shows that a known extension wins over the contents,
// and "clip.unknownext" that an unknown one still yields the type matching its bytes.
TEST_F(VideoServerTest, ContentTypeFromNameOrFromTheBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.mp4", "video/mp4"},          {"clip.webm", "video/webm"},
        {"clip.mkv", "video/x-matroska"}, {"clip.avi", "video/x-msvideo"},
        {"clip.unknownext", "video/mp4"},
    };
    HttpClient client(port_);
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(client.send("HEAD", "/video/" + name).header("content-type"), type) << name;
    }
}

// With an empty folder setting, a name must not fall back to the working directory or the file
// system root. "%2E" decodes to "." and "%2Fetc%2Fpasswd" to an absolute path; both are refused
// just as a plain name is.
TEST_F(VideoServerTest, NoFolderSetRefusesEveryName) {
    const int port = freePort();
    Config& config = newConfig("", port);
    startServer(config);
    HttpClient client(port);
    for (const auto* target : {"/video/a.mp4", "/video/%2E", "/video/%2Fetc%2Fpasswd"}) {
        const Reply reply = client.send("GET", target);
        EXPECT_EQ(reply.status, 400u) << target;
        EXPECT_EQ(reply.body, "invalid path\n") << target;
    }
}

TEST_F(VideoServerTest, TakenPortIsReportedAndEarlierServersGoOn) {
    // A second server with the same folder on a new port: both answer.
    const int secondPort = freePort();
    Config& second = newConfig(folder(), secondPort);
    startServer(second);

    RecordingSink sink;
    // A temporary file opened for reading and writing, so readAll can rewind it and read the
    // server's message back. It closes when the test ends.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
    Config& clash = newConfig(folder(), port_);
    const auto started = std::chrono::steady_clock::now();
    // Runs on the test's own thread and is expected to come back, because the shared server
    // already holds the port.
    runVideoServer(clash, sink, out.get());
    // The call must not give up sooner than half a second after it began.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));

    const std::string port = std::to_string(port_);
    EXPECT_EQ(readAll(out.get()), "HTTP server failed to listen on port " + port +
                                      ": listen tcp 127.0.0.1:" + port +
                                      ": bind: Address already in use\n");
    // The event is read by index below, so the test stops here if there is none.
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, "server-port-conflict");
    EXPECT_EQ(sink.events[0].second, nlohmann::json(port_));
    for (int servingPort : {port_, secondPort}) {
        EXPECT_EQ(HttpClient(servingPort).send("GET", "/video/a.mp4").status, 200u) << servingPort;
    }
}

// Becomes the account nobody; false when that is not allowed.
bool becomeNobody() {
    // The order matters: setgroups and setresgid need privileges that are gone once the user id
    // has changed. Setting the real, effective and saved ids together leaves no way back, so this
    // must run only in a child process.
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0;
}

// Root reads files whatever their mode, so the refusal can only be seen by a server running as
// another user. Both children change account for good and end with _exit, which skips the exit
// handlers and buffered output copied from the test process. A child that may not change account
// exits with 3, so the test needs root to pass.
TEST_F(VideoServerTest, UnreadableFileIsForbidden) {
    writeFile(folder() + "/locked.mp4", "secret");
    chmod((folder() + "/locked.mp4").c_str(), 0);
    // Port and configuration are settled before the forks, so both children hold the same values.
    const int port = freePort();
    Config& config = newConfig(folder(), port);
    const pid_t server = fork();
    if (server == 0) {
        if (!becomeNobody()) _exit(3);
        RecordingSink sink;
        runVideoServer(config, sink, stdout);
        // Reached only if the server returns, that is, when it is not serving; the client then
        // runs out of attempts.
        _exit(4);
    }
    // The server serves its own user only, so the client is nobody as well.
    // Exit status: 0 all as expected, 1 wrong answers, 2 never connected.
    const pid_t client = fork();
    if (client == 0) {
        if (!becomeNobody()) _exit(3);
        // The server may not be listening yet. A failed connection throws, and up to 200 tries
        // with 25 ms between them allow about five seconds.
        for (int attempt = 0; attempt < 200; ++attempt) {
            try {
                HttpClient http(port);
                const Reply locked = http.send("GET", "/video/locked.mp4");
                // The second request is the counter-check: a.mp4 must still be served, so the 403
                // comes from the locked file's mode and not from a folder that nobody cannot
                // enter.
                const bool right = locked.status == 403 && locked.body == "403 Forbidden\n" &&
                                   locked.header("access-control-allow-origin") == "tessel://app" &&
                                   http.send("GET", "/video/a.mp4").status == 200;
                _exit(right ? 0 : 1);
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        _exit(2);
    }
    // If waitpid fails, the value stays -1, which WIFEXITED does not accept as a normal exit, so
    // the assertion below fails.
    int status = -1;
    waitpid(client, &status, 0);
    // The server would run on without end, so it is killed once the client is done, then waited
    // for so that no dead process remains.
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong answers, 2: the server never answered";
}

// Uses a bare socket because the client has to leave in the middle of an answer. The file is 32
// MiB and at most 4096 bytes are read, so nearly all of it is still to come when the socket
// closes.
TEST_F(VideoServerTest, ClientLeavingMidStreamDoesNotStopTheServer) {
    writeFile(folder() + "/long.mkv", std::string(32 << 20, 'x'));
    for (int i = 0; i < 3; ++i) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port_)});
        const std::string request = "GET /video/long.mkv HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(port_) + "\r\n\r\n";
        boost::asio::write(socket, boost::asio::buffer(request));
        char some[4096];
        // Waits until the answer has begun, so that the server is already sending when the
        // connection goes away.
        socket.read_some(boost::asio::buffer(some));
        socket.close();  // unread data makes this a reset
    }
    // Gives the server time to run into the broken connections before it is asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(HttpClient(port_).send("GET", "/video/a.mp4").status, 200u);
}

// Eight clients read overlapping parts of one file at the same time, and each compares its bytes
// with the copy in memory.
TEST_F(VideoServerTest, ManyStreamsAtOnce) {
    std::string big(8 << 20, '\0');
    // The fixed seed gives the same bytes in every run, while their irregularity makes data from
    // another offset or another stream stand out.
    std::mt19937 random(7);
    for (char& c : big) c = static_cast<char>(random());
    writeFile(folder() + "/big.mkv", big);

    constexpr int kStreams = 8;
    std::vector<std::future<bool>> streams;
    for (int i = 0; i < kStreams; ++i) {
        // launch::async gives each stream a thread of its own instead of running it at get(). The
        // stream number is copied because the loop changes it; the data is shared by reference and
        // only read. The futures are destroyed before it, and their destructors wait for the
        // threads.
        streams.push_back(std::async(std::launch::async, [&, i] {
            HttpClient client(port_);
            bool allMatch = true;
            for (int round = 0; round < 4; ++round) {
                // Neighbouring streams start 1000003 bytes apart and read 1 MiB, so they overlap
                // by 48573 bytes. The last start, stream 7 in round 3, is 7000021 + 233331 =
                // 7233352, which leaves 1155256 bytes; the remainder and the minimum matter only
                // if the numbers grow.
                const size_t from = static_cast<size_t>(i * 1000003 + round * 77777) % big.size();
                const size_t length = std::min<size_t>(1 << 20, big.size() - from);
                const Reply reply = client.send(
                    "GET", "/video/big.mkv",
                    {{"Range", "bytes=" + std::to_string(from) + "-" +
                                   std::to_string(from + length - 1)}});
                allMatch = allMatch && reply.status == 206 && reply.body == big.substr(from, length);
            }
            return allMatch;
        }));
    }
    // Each get() waits for its stream and rethrows an exception raised there, such as a lost
    // connection.
    for (int i = 0; i < kStreams; ++i) EXPECT_TRUE(streams[i].get()) << "stream " << i;
}

}  // namespace
}  // namespace tessel
