#pragma once

// What the clip picture tests share: a clip folder with its settings, a
// cache of their own under XDG_CACHE_HOME, and the pictures' events.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/pictures/cache_folders.h"
#include "media/pictures/clip_pictures.h"
#include "media/pictures/thumbnail_cache.h"
#include "tests/support/temp_dir.h"

namespace tessel::testing {

// Waits for the pictures' events.
class EventLog : public EventSink {
  public:
    void emit(const std::string& name, const nlohmann::json& datum) override {
        std::lock_guard guard(lock_);
        if (name == kClipPictureEvent) events_.push_back(datum);
        arrived_.notify_all();
    }
    // The first event about this clip after `skip` earlier ones; null after two
    // minutes (the first decoding of a run may wait for GStreamer's plugin scan).
    nlohmann::json waitFor(int64_t id, size_t skip = 0) {
        std::unique_lock guard(lock_);
        nlohmann::json found;
        arrived_.wait_for(guard, std::chrono::seconds(120), [&] {
            size_t seen = 0;
            for (const auto& event : events_) {
                if (event["id"] == id && seen++ == skip) {
                    found = event;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    size_t countFor(int64_t id) {
        std::lock_guard guard(lock_);
        return std::count_if(events_.begin(), events_.end(),
                             [&](const auto& event) { return event["id"] == id; });
    }

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<nlohmann::json> events_;
};

inline void makeClip(const std::string& path,
                     const std::string& input = "testsrc=duration=3:size=320x240:rate=25",
                     const std::string& codec = "-c:v libx264 -pix_fmt yuv420p") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i '" + input + "' " + codec + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline long long mtimeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtime;
}

inline std::string octalMode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    char text[8];
    std::snprintf(text, sizeof text, "%o", info.st_mode & 07777);
    return text;
}

class ClipPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
        const std::string settings = temp / "config.yaml";
        ASSERT_EQ(config.load(settings).failure, Config::LoadFailure::None);
        ASSERT_FALSE(config.saveVideoPath(folder()));
        std::filesystem::create_directories(folder());
        pictures = std::make_unique<ClipPictures>(config, events, usableThumbnailRoot, 1, helper(),
                                                  limits());
    }
    void TearDown() override { pictures->stop(); }
    // The picture-making child and its bounds; tests put stand-ins in.
    virtual std::string helper() const { return frameHelperPath(); }
    virtual FrameLimits limits() const { return {}; }

    std::string folder() const { return temp / "clips"; }
    std::string root() const { return temp / "cache/thumbnails"; }
    std::string pathOf(const std::string& name) const { return folder() + "/" + name; }
    std::string thumbnailOf(const std::string& name, ThumbnailSize size = ThumbnailSize::Normal) {
        return thumbnailPathFor(root(), size, fileUriForPath(pathOf(name)));
    }
    // The page knows clips by their row ids: one per name here.
    int64_t idOf(const std::string& name) {
        auto found = ids.try_emplace(name, static_cast<int64_t>(ids.size()) + 1);
        return found.first->second;
    }
    ClipPicture ask(const std::string& name, const std::string& size = "normal") {
        auto answer = pictures->request(idOf(name), name, size);
        EXPECT_FALSE(answer.error);
        EXPECT_EQ(answer.value.id, idOf(name));
        return answer.value;
    }
    // Asks and waits for the answer the background work sends, if any is due.
    nlohmann::json askAndWait(const std::string& name, const std::string& size = "normal") {
        const size_t before = events.countFor(idOf(name));
        const ClipPicture first = ask(name, size);
        if (first.state != "pending")
            return nlohmann::json::parse(nlohmann::ordered_json(first).dump());
        return events.waitFor(idOf(name), before);
    }

    TempDir temp;
    Config config;
    EventLog events;
    std::unique_ptr<ClipPictures> pictures;
    std::map<std::string, int64_t> ids;
};

}  // namespace tessel::testing
