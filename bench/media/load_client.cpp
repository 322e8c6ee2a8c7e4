// Load client for the clip server benchmarks; speaks plain HTTP/1.1 with
// keep-alive to any server on 127.0.0.1.
//   load_client whole PORT TARGET
//   load_client ranges PORT TARGET FILE_SIZE REQUESTS CONNECTIONS
//   load_client streams PORT TARGET FILE_SIZE CLIENTS TOTAL_BYTES
#include <algorithm>
#include <limits>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Reads one answer, counting body bytes without keeping them.
struct Fetcher {
    boost::asio::io_context io;
    tcp::socket socket{io};
    // Kept across calls to get, because a read can take in more bytes than the part being parsed,
    // and the next read on this connection needs them.
    boost::beast::flat_buffer buffer;
    std::string host;
    std::vector<char> chunk = std::vector<char>(1 << 20);

    explicit Fetcher(int port) : host("127.0.0.1:" + std::to_string(port)) {
        socket.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    }

    // Returns the number of body bytes, or -1 on a bad status.
    long long get(const std::string& target, const std::string& range, unsigned expected) {
        http::request<http::empty_body> request{http::verb::get, target, 11};
        request.set(http::field::host, host);
        if (!range.empty()) request.set(http::field::range, range);
        http::write(socket, request);
        http::response_parser<http::buffer_body> parser;
        // Beast stops a response body at 8 MiB by default, which a whole clip can exceed.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        http::read_header(socket, buffer, parser);
        long long total = 0;
        // Each turn lends the parser the full chunk again, and after the read, size holds the
        // bytes left unused. need_buffer only says that the chunk is full. A body of 2.5 MiB adds
        // 1 MiB, 1 MiB and then 1 MiB minus the unused half.
        while (!parser.is_done()) {
            parser.get().body().data = chunk.data();
            parser.get().body().size = chunk.size();
            boost::beast::error_code error;
            http::read(socket, buffer, parser, error);
            if (error && error != http::error::need_buffer) throw boost::system::system_error(error);
            total += static_cast<long long>(chunk.size() - parser.get().body().size);
        }
        // The status is compared only after the body has been read to its end, so a mismatch
        // leaves no unread body in front of the next answer.
        return parser.get().result_int() == expected ? total : -1;
    }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    const int port = std::stoi(argv[2]);
    const std::string target = argv[3];
    if (mode == "whole") {
        Fetcher fetcher(port);
        const auto start = Clock::now();
        const long long bytes = fetcher.get(target, "", 200);
        const double elapsed = seconds(Clock::now() - start);
        std::printf("%.1f MiB/s\n", bytes / elapsed / (1 << 20));
        return bytes > 0 ? 0 : 1;
    }
    const long long fileSize = std::stoll(argv[4]);
    const int count = std::stoi(argv[5]);
    if (mode == "ranges") {
        const int connections = std::stoi(argv[6]);
        // Each worker writes only to its own list, so no lock is needed; the lists are read after
        // the joins.
        std::vector<std::vector<double>> latencies(connections);
        std::vector<std::thread> workers;
        for (int c = 0; c < connections; ++c) {
            workers.emplace_back([&, c] {
                Fetcher fetcher(port);
                // A fixed seed per connection repeats the same offsets in each run.
                std::mt19937_64 random(c + 1);
                // Deals the requests out in turn: with 10 requests and 4 connections, worker 1
                // sends numbers 1, 5 and 9.
                for (int i = c; i < count; i += connections) {
                    // Leaves room for a full 1 MiB: in a 3 MiB file the offset is at most 2097151.
                    // The range's end is inclusive, so offset 0 asks for bytes=0-1048575.
                    const long long from = static_cast<long long>(random() % (fileSize - (1 << 20)));
                    const std::string range = "bytes=" + std::to_string(from) + "-" +
                                              std::to_string(from + (1 << 20) - 1);
                    const auto start = Clock::now();
                    if (fetcher.get(target, range, 206) != (1 << 20)) std::exit(1);
                    latencies[c].push_back(seconds(Clock::now() - start) * 1e6);
                }
            });
        }
        for (auto& w : workers) w.join();
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        // The median, then the 99th percentile, in microseconds; with 200 samples these are
        // indexes 100 and 198.
        std::printf("%.0f %.0f\n", all[all.size() / 2], all[all.size() * 99 / 100]);
        return 0;
    }
    if (mode == "streams") {
        const long long totalBytes = std::stoll(argv[6]);
        const long long perClient = totalBytes / count;
        std::vector<long long> errors(count);
        std::vector<std::thread> workers;
        for (int c = 0; c < count; ++c) {
            workers.emplace_back([&, c] {
                try {
                    Fetcher fetcher(port);
                    long long done = 0, from = (fileSize / count) * c;
                    while (done < perClient) {
                        const long long length = std::min<long long>(8 << 20, fileSize - from);
                        const std::string range = "bytes=" + std::to_string(from) + "-" +
                                                  std::to_string(from + length - 1);
                        if (fetcher.get(target, range, 206) != length) ++errors[c];
                        // Counts the length asked for even after a failed answer, so the loop
                        // still ends. The last slice may overshoot perClient.
                        done += length;
                        // A slice that reaches the end makes from + length equal fileSize, so the
                        // next one starts at byte 1. A 20 MiB file read from 0 gives slices of 8,
                        // 8 and 4 MiB before that.
                        from = (from + length) % (fileSize - 1);
                    }
                } catch (const std::exception&) {
                    // An exception ends this client and adds one error however much was left to
                    // fetch; escaping the thread, it would terminate the process.
                    ++errors[c];
                }
            });
        }
        for (auto& w : workers) w.join();
        long long failed = 0;
        for (long long e : errors) failed += e;
        std::printf("%lld\n", failed);
        return 0;
    }
    return 2;
}
