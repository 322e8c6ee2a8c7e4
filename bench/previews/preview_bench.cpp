// Makes the preview sheets of the clips listed in a file, from an empty
// cache, with the program's own background pool, and prints how long it
// took:
//   preview_bench FOLDER LIST
// LIST holds one path relative to FOLDER per line. The cache is
// $XDG_CACHE_HOME/tesselview/previews. Output: "<milliseconds> <ready> <failed>".
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "media/pictures/clip_previews.h"

namespace {

class Counter : public tessel::EventSink {
  public:
    void emit(const std::string& name, const nlohmann::json& datum) override {
        if (name != tessel::kClipPreviewsEvent) return;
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
        std::fprintf(stderr, "usage: preview_bench FOLDER LIST\n");
        return 64;
    }
    const std::string settings = "/tmp/preview-bench-" + std::to_string(getpid()) + ".yaml";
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
    tessel::ClipPreviews previews(config, counter);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < names.size(); ++i) previews.request(static_cast<int64_t>(i), names[i]);
    counter.waitFor(names.size());
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("%.1f %zu %zu\n", took.count(), counter.ready, counter.failed);
    return 0;
}
