/*
 * Runs the video server inside a test process. newConfig builds a Config for a folder and a port,
 * and startServer hands it to runVideoServer on a detached thread, returning once the ready
 * callback has fired. What the server emits ends up in a RecordingSink.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/serving/video_server.h"

namespace tessel::testing {

class RecordingSink : public EventSink {
  public:
    void emit(const std::string& name, const nlohmann::json& datum) override {
        std::lock_guard guard(lock_);
        events.emplace_back(name, datum);
    }
    std::mutex lock_;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Servers never stop, so what they read lives until the process ends.
inline Config& newConfig(const std::string& folder, int port) {
    static int count = 0;
    auto* config = new Config;
    // Process id and counter keep the file apart from those of parallel test processes and earlier
    // calls.
    const std::string file = "/tmp/tessel-media-config-" + std::to_string(getpid()) + "-" +
                             std::to_string(count++) + ".yaml";
    std::filesystem::remove(file);
    EXPECT_EQ(config->load(file).failure, Config::LoadFailure::None);
    EXPECT_FALSE(config->saveVideoPath(folder));
    EXPECT_FALSE(config->saveServerPort(port));
    std::filesystem::remove(file);
    return *config;
}

// Starts a server task on a thread of its own and waits until it listens.
inline void startServer(Config& config, const ServerLimits& limits = {}) {
    // Shared with the thread, which may still fulfil the promise after the five-second wait below
    // has given up.
    auto ready = std::make_shared<std::promise<void>>();
    auto* sink = new RecordingSink;
    std::thread([&config, ready, sink, limits] {
        runVideoServer(
            config, *sink, stdout, [ready] { ready->set_value(); }, limits);
    }).detach();
    ASSERT_EQ(ready->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace tessel::testing
