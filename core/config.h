#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/error.h"
#include "core/settings_yaml.h"

namespace tessel {

inline constexpr long long kDefaultServerPort = 19790;
inline constexpr const char* kDefaultLanguage = "zh-CN";
// How the playlist draws its rows: titles only (the default) or pictures.
inline constexpr const char* kPlaylistViewKey = "playlist_view";
inline constexpr const char* kTitlesView = "titles";
inline constexpr const char* kPicturesView = "pictures";

// The configured port when it lies within 1 to 65535, else 19790.
int effectivePort(long long configuredPort);

// The settings record and the tree of the file behind it (every key the file
// holds, those the record does not know included), backed by config.yaml
// (core/settings_file.h). Shared between threads: a save holds the lock
// across its three steps (tree, record, file); a reader copies one whole
// field under it.
class Config {
public:
    // What loading a settings file can end in; start-up turns each into
    // its own log line.
    enum class LoadFailure { None, Unreadable, Undecodable, CannotCreate };
    struct LoadResult {
        LoadFailure failure = LoadFailure::None;
        std::string error;
    };

    Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Reads the file into the tree and decodes the record. A missing file is
    // created with the defaults; onMissing runs before that write.
    // The new file's language is `firstStartLanguage`.
    LoadResult load(const std::string& filePath, const std::function<void()>& onMissing = {},
                    const std::string& firstStartLanguage = kDefaultLanguage);

    std::string videoPath() const;
    long long serverPort() const;
    int effectivePort() const;
    std::string language() const;
    // "titles" or "pictures"; any other value in the file reads as "titles".
    std::string playlistView() const;

    Error saveVideoPath(const std::string& path);
    Error saveServerPort(long long port);
    Error saveLanguage(const std::string& language);
    Error savePlaylistView(const std::string& view);

    // Keys that other parts give their meaning to (player.volume,
    // window.width, ...): the value stored under section.key, null when
    // absent.
    SettingsTree storedValue(const std::string& section, const std::string& key) const;
    // Stores every key of `values` under `section` with one write of the file.
    Error saveSection(const std::string& section, const SettingsTree& values);

private:
    Error decodeFileTree();
    Error writeFile() const;  // caller holds the lock
    template <class Value>
    Error save(const char* section, const char* key, const Value& value);

    mutable std::mutex lock_;
    std::string filePath_;
    SettingsTree fileTree_ = SettingsTree::object();
    std::string videoPath_;
    long long serverPort_ = 0;
    std::string language_;
    std::string playlistView_ = kTitlesView;
};

}  // namespace tessel
