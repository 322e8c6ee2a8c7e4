// The clip server under clients that hold on: many idle connections under a
// low descriptor limit, requests never finished, clients that stop reading,
// and clients of another account.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "media/serving/video_server.h"
#include "tests/media/http_client.h"
#include "tests/media/server_fixture.h"
#include "tests/media/temp_dir.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;
using testing::freePort;
using testing::HttpClient;
using testing::newConfig;
using testing::startServer;
using testing::TempDir;
using testing::writeFile;

// A plain loopback connection whose reads give up after `readTimeout`, so
// that a server that never lets go fails the test instead of hanging it.
int connectTo(int port, std::chrono::seconds readTimeout = 30s) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout{static_cast<time_t>(readTimeout.count()), 0};
    // A recv that times out fails with EAGAIN, which readUntilClosed reports as StillOpen.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Makes a single send call, so a partly accepted message counts as a failure. MSG_NOSIGNAL turns
// writing to a connection the server has closed into an error; otherwise SIGPIPE would end the
// test process.
bool sendAll(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

enum class Ending { ClosedByServer, StillOpen };

// Reads until the server closes the connection (end of stream or reset) or
// our own read time-out passes. Counts the bytes read.
Ending readUntilClosed(int fd, size_t* received = nullptr) {
    char buffer[1 << 16];
    size_t total = 0;
    while (true) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            total += static_cast<size_t>(got);
            continue;
        }
        if (received) *received = total;
        if (got == 0 || errno == ECONNRESET) return Ending::ClosedByServer;
        if (errno == EINTR) continue;
        return Ending::StillOpen;
    }
}

std::string request(int port, const std::string& name) {
    return "GET /video/" + name + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\n\r\n";
}

class ServerLimitsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        temp_ = new TempDir;
        writeFile(folder() + "/a.mp4", std::string(4096, 'a'));
        // 64 << 20 is 67108864 bytes. The file has to exceed what the socket buffers on both ends
        // take in, so that sending to a client that does not read comes to a halt.
        writeFile(folder() + "/long.mp4", std::string(64 << 20, 'x'));
    }
    static std::string folder() { return *temp_ / "clips"; }
    static TempDir* temp_;
};

TempDir* ServerLimitsTest::temp_ = nullptr;

TEST_F(ServerLimitsTest, IdleFloodUnderLowDescriptorLimitLeavesTheServerServing) {
    const int port = freePort();
    Config& config = newConfig(folder(), port);
    // Running the server in a child confines the lowered limit to it, while the test process keeps
    // its own, which must allow for the 1100 sockets opened below.
    const pid_t server = fork();
    if (server == 0) {
        const rlimit limit{1024, 1024};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
        testing::RecordingSink sink;
        runVideoServer(config, sink, stdout);
        // Reached only if runVideoServer returns; _exit keeps the child from running the remaining
        // tests or the parent's exit handlers.
        _exit(4);
    }
    bool listening = false;
    for (int attempt = 0; attempt < 200 && !listening; ++attempt) {
        const int probe = connectTo(port);
        listening = probe >= 0;
        if (probe >= 0) close(probe);
        if (!listening) std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(listening);

    std::vector<int> idle;
    for (int i = 0; i < 1100; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
    }
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(HttpClient(port).send("GET", "/video/a.mp4").status, 200u) << round;
    }
    size_t serverDescriptors = 0;
    // Counted while the idle sockets are still open on this side, so connections the server still
    // holds show up here.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(server) + "/fd")) {
        ++serverDescriptors;
    }
    EXPECT_LT(serverDescriptors, 300u) << "connections are bounded";
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
    EXPECT_EQ(waitpid(server, nullptr, WNOHANG), 0) << "the server process ended";
    for (const int fd : idle) close(fd);
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

TEST_F(ServerLimitsTest, ConnectionsThatSendNoWholeRequestAreClosed) {
    const int port = freePort();
    ServerLimits limits;
    limits.requestTime = 1s;
    startServer(newConfig(folder(), port), limits);

    struct Case {
        const char* what;
        std::string first;  // sent at once
        bool dribble;       // then one more byte every 200 ms, never ending
    };
    const Case cases[] = {
        {"nothing sent", "", false},
        {"half a request", "GET /video/a.mp4 HTTP/1.1\r\nHost: 127.0.0.1", false},
        {"a request sent a byte at a time", "GET /video/a.mp4 HTTP/1.1\r\n", true},
        {"an idle keep-alive connection", request(port, "a.mp4"), false},
    };
    std::vector<std::future<std::pair<Ending, std::chrono::milliseconds>>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::async(std::launch::async, [&c, port] {
            const auto start = std::chrono::steady_clock::now();
            const int fd = connectTo(port);
            sendAll(fd, c.first);
            std::atomic<bool> done{false};
            // Each X lengthens an unfinished header line, so the request never completes. With 200
            // ms between bytes, a limit that restarted on each byte would never reach one second;
            // only one on the whole request closes this connection. A separate thread does it
            // because the reader blocks in recv.
            std::thread dribbler([&] {
                while (c.dribble && !done) {
                    sendAll(fd, "X");
                    std::this_thread::sleep_for(200ms);
                }
            });
            const Ending ending = readUntilClosed(fd);
            done = true;
            dribbler.join();
            close(fd);
            return std::make_pair(ending, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start));
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [ending, lasted] = runs[i].get();
        EXPECT_EQ(ending, Ending::ClosedByServer) << cases[i].what;
        // The clock starts before the connection is made, and 100 ms are left as slack for the
        // one-second limit.
        EXPECT_GE(lasted, 900ms) << cases[i].what << ": closed before the limit";
    }
    EXPECT_EQ(HttpClient(port).send("GET", "/video/a.mp4").status, 200u);
}

TEST_F(ServerLimitsTest, ClientThatStopsReadingIsLetGo) {
    const int port = freePort();
    ServerLimits limits;
    limits.writeStall = 1s;
    startServer(newConfig(folder(), port), limits);

    const int fd = connectTo(port);
    ASSERT_TRUE(sendAll(fd, request(port, "long.mp4")));
    // Three seconds outlast the one-second writeStall, so the limit has run out before reading
    // starts.
    std::this_thread::sleep_for(3s);  // a paused player reads nothing
    size_t received = 0;
    EXPECT_EQ(readUntilClosed(fd, &received), Ending::ClosedByServer);
    // What arrives now was largely buffered already; getting all 64 MiB would mean the server had
    // never dropped the client.
    EXPECT_LT(received, size_t{64} << 20);
    close(fd);
    // The player then asks again from where it stopped.
    const testing::Reply rest = HttpClient(port).send(
        "GET", "/video/long.mp4", {{"Range", "bytes=" + std::to_string(received) + "-"}});
    EXPECT_EQ(rest.status, 206u);
    EXPECT_GT(rest.body.size(), 0u);
}

// Runs the command through the shell and returns its standard output. The status is the raw wait
// status from pclose, 0 on a normal exit with code 0, or -1 if no pipe could be opened.
std::string run(const std::string& command, int* status) {
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    *status = pipe ? pclose(pipe) : -1;
    return output;
}

TEST_F(ServerLimitsTest, OnlyTheProgramsOwnUserIsServed) {
    const int port = freePort();
    startServer(newConfig(folder(), port));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/video/a.mp4";
    // The body is dropped and only the status code printed; curl prints 000 when it gets no HTTP
    // answer at all.
    const std::string curl = "curl -s --max-time 20 -o /dev/null -w '%{http_code}' " + url;
    struct Case {
        const char* account;
        std::string prefix;
        std::string answer;
    };
    // Changing accounts takes root rights. Without them setpriv fails before curl runs, the output
    // is empty rather than 000, and the case fails.
    const Case cases[] = {
        {"the program's own", "", "200"},
        {"nobody", "setpriv --reuid=65534 --regid=65534 --clear-groups ", "000"},
        {"an unused uid", "setpriv --reuid=54321 --regid=54321 --clear-groups ", "000"},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(run(c.prefix + curl, &status), c.answer) << c.account;
        // Without --fail curl also exits with 0 on an HTTP error, so a non-zero status shows that
        // the connection gave no answer rather than a 403.
        EXPECT_EQ(status == 0, c.answer == "200") << c.account;
    }
}

}  // namespace
}  // namespace tessel
