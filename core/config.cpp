#include "core/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tessel {
namespace {

// A save writes its text to a file of this name and six random characters
// beside config.yaml, then renames it over config.yaml.
constexpr const char* kSaveFilePrefix = ".config.yaml.";

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Reads the settings file whole. Only a regular file will do: a folder or a
// FIFO in its place is a read failure, and opening never waits for a writer.
// `missing` tells a file that does not exist from other failures.
Result<std::string> readSettingsFile(const std::string& path, bool& missing) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0) return Result<std::string>::fail(systemError("open", path));
    struct stat info {};
    std::string failure;
    if (::fstat(fd, &info) != 0) {
        failure = systemError("stat", path);
    } else if (S_ISDIR(info.st_mode)) {
        failure = "read " + path + ": " + std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        failure = "read " + path + ": not a regular file";
    }
    std::string text;
    char buffer[8192];
    while (failure.empty()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            failure = systemError("read", path);
        }
    }
    ::close(fd);
    if (!failure.empty()) return Result<std::string>::fail(failure);
    return Result<std::string>::ok(std::move(text));
}

bool isLeftoverSaveName(const std::string& name) {
    const std::string prefix = kSaveFilePrefix;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// Lenient decoding of a scalar into text: numbers and booleans as written.
Result<std::string> decodeText(const SettingsTree& value, const std::string& key) {
    if (value.is_null()) return Result<std::string>::ok("");
    if (value.is_string()) return Result<std::string>::ok(value.get<std::string>());
    if (value.is_boolean()) return Result<std::string>::ok(value.get<bool>() ? "1" : "0");
    if (value.is_number_integer()) return Result<std::string>::ok(std::to_string(value.get<long long>()));
    if (value.is_number_float()) {
        std::ostringstream text;
        text << value.get<double>();
        return Result<std::string>::ok(text.str());
    }
    return Result<std::string>::fail("'" + key + "' expected type 'string', got unconvertible type '" +
                                     value.type_name() + "'");
}

// Lenient decoding of a scalar into an integer: text of digits is parsed.
Result<long long> decodeInteger(const SettingsTree& value, const std::string& key) {
    auto unconvertible = [&] {
        return Result<long long>::fail("'" + key + "' expected type 'int', got unconvertible type '" +
                                       value.type_name() + "'");
    };
    if (value.is_null()) return Result<long long>::ok(0);
    if (value.is_number_integer()) return Result<long long>::ok(value.get<long long>());
    if (value.is_boolean()) return Result<long long>::ok(value.get<bool>() ? 1 : 0);
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return unconvertible();
        return Result<long long>::ok(static_cast<long long>(d));
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty()) return Result<long long>::ok(0);
        errno = 0;
        char* end = nullptr;
        long long parsed = std::strtoll(text.c_str(), &end, 0);
        if (errno != 0 || end == text.c_str() || *end != '\0') {
            return Result<long long>::fail("cannot parse '" + key + "' as int: strconv.ParseInt: parsing \"" +
                                           text + "\": invalid syntax");
        }
        return Result<long long>::ok(parsed);
    }
    return unconvertible();
}

// The file that a save replaces: the target of config.yaml when it is a
// symbolic link, else config.yaml itself.
std::string replacementTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A dangling link: write where it points.
        ssize_t n = ::readlink(path.c_str(), resolved, sizeof resolved - 1);
        if (n > 0) {
            std::string target(resolved, static_cast<size_t>(n));
            if (target.front() == '/') return target;
            return path.substr(0, path.rfind('/') + 1) + target;
        }
    }
    return path;
}

// Writes the whole text to a temporary file beside the target, flushes it to
// disk and renames it over the target, so that a crash or a full disk never
// leaves a truncated settings file behind.
Error writeFileAtomically(const std::string& path, const std::string& text) {
    const std::string target = replacementTarget(path);
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    std::string temp = folder + kSaveFilePrefix + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return systemError("open", target);

    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keep our own ownership */ }
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0644 & ~mask;
    }
    auto fail = [&](const char* what) {
        Error err = systemError(what, target);
        ::close(fd);
        ::unlink(temp.c_str());
        return err;
    };
    if (::fchmod(fd, mode) != 0) return fail("chmod");
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("write");
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("sync");
    if (::close(fd) != 0) {
        Error err = systemError("close", target);
        ::unlink(temp.c_str());
        return err;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        Error err = systemError("rename", target);
        ::unlink(temp.c_str());
        return err;
    }
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

}  // namespace

int effectivePort(long long configuredPort) {
    if (configuredPort >= 1 && configuredPort <= 65535) return static_cast<int>(configuredPort);
    return static_cast<int>(kDefaultServerPort);
}

Config::LoadResult Config::load(const std::string& filePath, const std::function<void()>& onMissing) {
    std::lock_guard guard(lock_);
    filePath_ = filePath;

    bool missing = false;
    auto text = readSettingsFile(filePath, missing);
    if (!text) {
        if (missing) {
            if (onMissing) onMissing();
            store_ = SettingsTree::object();
            store_["videopath"]["path"] = "";
            store_["server"]["port"] = kDefaultServerPort;
            store_["language"] = kDefaultLanguage;
            if (Error err = writeFile()) return {LoadFailure::CannotCreate, *err};
        } else {
            return {LoadFailure::Unreadable, *text.error};
        }
    } else {
        auto parsed = parseSettingsYaml(text.value);
        if (!parsed) return {LoadFailure::Unreadable, "While parsing config: " + *parsed.error};
        store_ = std::move(parsed.value);
    }
    if (Error err = decodeStore()) return {LoadFailure::Undecodable, *err};
    return {};
}

Error Config::decodeStore() {
    auto section = [&](const char* name) -> Result<SettingsTree> {
        if (!store_.contains(name) || store_[name].is_null()) return Result<SettingsTree>::ok(SettingsTree::object());
        if (!store_[name].is_object()) {
            return Result<SettingsTree>::fail(std::string("'") + name + "' expected a map, got '" +
                                              store_[name].type_name() + "'");
        }
        return Result<SettingsTree>::ok(store_[name]);
    };
    auto field = [](const SettingsTree& map, const char* key) {
        return map.contains(key) ? map.at(key) : SettingsTree(nullptr);
    };

    auto videopath = section("videopath");
    if (!videopath) return videopath.error;
    auto server = section("server");
    if (!server) return server.error;

    auto path = decodeText(field(videopath.value, "path"), "videopath.path");
    if (!path) return path.error;
    auto port = decodeInteger(field(server.value, "port"), "server.port");
    if (!port) return port.error;
    auto language = decodeText(field(store_, "language"), "language");
    if (!language) return language.error;

    videoPath_ = path.value;
    // The record alone takes the defaults; the file keeps what it holds.
    serverPort_ = tessel::effectivePort(port.value);
    language_ = language.value.empty() ? kDefaultLanguage : language.value;
    // A key of the playlist's own: whatever else it holds means the default
    // view, and never stops the program.
    const SettingsTree view = field(store_, kPlaylistViewKey);
    playlistView_ = view.is_string() && view.get<std::string>() == kPicturesView ? kPicturesView
                                                                                 : kTitlesView;
    return std::nullopt;
}

std::string Config::videoPath() const {
    std::lock_guard guard(lock_);
    return videoPath_;
}

long long Config::serverPort() const {
    std::lock_guard guard(lock_);
    return serverPort_;
}

int Config::effectivePort() const { return tessel::effectivePort(serverPort()); }

std::string Config::language() const {
    std::lock_guard guard(lock_);
    return language_;
}

std::string Config::playlistView() const {
    std::lock_guard guard(lock_);
    return playlistView_;
}

Error Config::writeFile() const { return writeFileAtomically(filePath_, emitSettingsYaml(store_)); }

template <class Value>
Error Config::save(const char* section, const char* key, const Value& value) {
    if (section) {
        if (!store_.contains(section) || !store_[section].is_object()) store_[section] = SettingsTree::object();
        store_[section][key] = value;
    } else {
        store_[key] = value;
    }
    return writeFile();
}

Error Config::saveVideoPath(const std::string& path) {
    std::lock_guard guard(lock_);
    videoPath_ = path;
    return save("videopath", "path", path);
}

Error Config::saveServerPort(long long port) {
    std::lock_guard guard(lock_);
    serverPort_ = port;
    return save("server", "port", port);
}

Error Config::saveLanguage(const std::string& language) {
    std::lock_guard guard(lock_);
    language_ = language;
    return save(nullptr, "language", language);
}

void removeLeftoverSaves(const std::string& dataDir, std::chrono::seconds minimumAge) {
    DIR* dir = ::opendir(dataDir.c_str());
    if (!dir) return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isLeftoverSaveName(name)) continue;
        const std::string path = dataDir + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
        if (now - modified >= minimumAge) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

Error Config::savePlaylistView(const std::string& view) {
    std::lock_guard guard(lock_);
    playlistView_ = view;
    return save(nullptr, kPlaylistViewKey, view);
}

}  // namespace tessel
