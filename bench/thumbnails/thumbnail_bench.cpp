// Makes the pictures of the clips listed in a file, from an empty cache,
// with the program's own background pool, and prints how long it took:
//   thumbnail_bench FOLDER LIST
// LIST holds one path relative to FOLDER per line. The cache is
// $XDG_CACHE_HOME/thumbnails. Output: "<milliseconds> <ready> <failed>".
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "media/pictures/clip_pictures.h"

namespace {

class Counter : public tessel::EventSink {
  public:
    void emit(const std::string& name, const nlohmann::json& datum) override {
        if (name != tessel::kClipPictureEvent) return;
        std::lock_guard guard(lock_);
        (datum["state"] == "ready" ? ready : failed)++;
        done_.notify_all();
    }
    void waitFor(size_t total) {
        std::unique_lock guard(lock_);
        done_.wait(guard, [&] { return ready + failed >= total; });
    }
    size_t ready = 0;
    size_t failed = 0;

  private:
    std::mutex lock_;
    std::condition_variable done_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: thumbnail_bench FOLDER LIST\n");
        return 64;
    }
    const std::string settings = "/tmp/thumbnail-bench-" + std::to_string(getpid()) + ".yaml";
    tessel::Config config;
    config.load(settings);
    config.saveVideoPath(argv[1]);
    std::remove(settings.c_str());

    std::vector<std::string> names;
    std::ifstream list(argv[2]);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) names.push_back(line);
    }

    Counter counter;
    tessel::ClipPictures pictures(config, counter);
    const auto start = std::chrono::steady_clock::now();
    size_t answeredAtOnce = 0;
    int64_t id = 0;
    for (const std::string& name : names) {
        const auto answer = pictures.request(++id, name, "normal");
        if (answer.value.state != "pending") ++answeredAtOnce;
    }
    counter.waitFor(names.size() - answeredAtOnce);
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    pictures.stop();
    std::printf("%.1f %zu %zu\n", elapsed.count(), counter.ready, counter.failed);
    return 0;
}
