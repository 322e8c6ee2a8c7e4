/*
 * Keeps the settings file as a tree in memory and serves the values the program reads from plain
 * fields decoded out of it. load sets the path and the tree, and decodeFileTree then fills the
 * fields the getters copy out. Each setter changes its field, then the tree, then rewrites the
 * whole file, so keys without a field survive a save. Public methods take the mutex, while
 * decodeFileTree, save and writeFile rely on their caller holding it. load has to come first,
 * because writeFile uses the path it stores.
 */
#include "core/config.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/settings_file.h"

namespace tessel {
namespace {

// Lenient decoding of a scalar into text: numbers and booleans as written.
Result<std::string> decodeText(const SettingsTree& value, const std::string& key) {
    // An absent key arrives here as null too, so it counts as empty text rather than as an error.
    if (value.is_null()) return Result<std::string>::ok("");
    if (value.is_string()) return Result<std::string>::ok(value.get<std::string>());
    if (value.is_boolean()) return Result<std::string>::ok(value.get<bool>() ? "1" : "0");
    if (value.is_number_integer()) return Result<std::string>::ok(std::to_string(value.get<long long>()));
    if (value.is_number_float()) {
        std::ostringstream text;
        // The stream's default precision keeps six significant digits: 0.1234567 becomes
        // "0.123457".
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
        // The bounds lie just inside the range of long long, about 9.223e18, because converting a
        // double outside that range is undefined. What passes is cut toward zero, so 8080.9 gives
        // 8080.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return unconvertible();
        return Result<long long>::ok(static_cast<long long>(d));
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty()) return Result<long long>::ok(0);
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose the base: "0x1F90" gives 8080 and "010" gives 8.
        long long parsed = std::strtoll(text.c_str(), &end, 0);
        // errno catches overflow, end == text.c_str() catches text without digits, and *end
        // catches trailing characters, as in "8080x". errno is cleared beforehand because strtoll
        // leaves it alone on success.
        if (errno != 0 || end == text.c_str() || *end != '\0') {
            return Result<long long>::fail("cannot parse '" + key + "' as int: strconv.ParseInt: parsing \"" +
                                           text + "\": invalid syntax");
        }
        return Result<long long>::ok(parsed);
    }
    return unconvertible();
}

}  // namespace

// The cast to int comes after the range test, so a huge long long is never narrowed. 65535 is
// kept, while 0 and 65536 both give 19790.
int effectivePort(long long configuredPort) {
    if (configuredPort >= 1 && configuredPort <= 65535) return static_cast<int>(configuredPort);
    return static_cast<int>(kDefaultServerPort);
}

Config::LoadResult Config::load(const std::string& filePath, const std::function<void()>& onMissing,
                                const std::string& firstStartLanguage) {
    // Held until load returns, onMissing included, so that callback must not call this object's
    // methods: the mutex is not recursive.
    std::lock_guard guard(lock_);
    filePath_ = filePath;

    bool missing = false;
    auto text = readSettingsFile(filePath, missing);
    if (!text) {
        if (missing) {
            if (onMissing) onMissing();
            fileTree_ = SettingsTree::object();
            fileTree_["videopath"]["path"] = "";
            fileTree_["server"]["port"] = kDefaultServerPort;
            fileTree_["language"] = firstStartLanguage;
            // The defaults reach the disk before they are decoded, so a failed write returns with
            // the record fields not yet filled from them.
            if (Error err = writeFile()) return {LoadFailure::CannotCreate, *err};
        } else {
            return {LoadFailure::Unreadable, *text.error};
        }
    } else {
        auto parsed = parseSettingsYaml(text.value);
        if (!parsed) return {LoadFailure::Unreadable, "While parsing config: " + *parsed.error};
        fileTree_ = std::move(parsed.value);
    }
    // Default and parsed trees take the same path from here, so a first start fills the record by
    // the same rules as later ones.
    if (Error err = decodeFileTree()) return {LoadFailure::Undecodable, *err};
    return {};
}

Error Config::decodeFileTree() {
    // A section that is absent or null reads as an empty map, and its fields then decode from
    // null: without "server" the port becomes 0, which effectivePort turns into 19790. A section
    // of another type is an error.
    auto section = [&](const char* name) -> Result<SettingsTree> {
        if (!fileTree_.contains(name) || fileTree_[name].is_null()) return Result<SettingsTree>::ok(SettingsTree::object());
        if (!fileTree_[name].is_object()) {
            return Result<SettingsTree>::fail(std::string("'") + name + "' expected a map, got '" +
                                              fileTree_[name].type_name() + "'");
        }
        return Result<SettingsTree>::ok(fileTree_[name]);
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
    auto language = decodeText(field(fileTree_, "language"), "language");
    if (!language) return language.error;

    // Everything that can fail has been decoded by now, so an error return above leaves the record
    // fields as they were.
    videoPath_ = path.value;
    // The record alone takes the defaults; the file keeps what it holds.
    serverPort_ = tessel::effectivePort(port.value);
    language_ = language.value.empty() ? kDefaultLanguage : language.value;
    // A key of the playlist's own: whatever else it holds means the default
    // view, and never stops the program.
    const SettingsTree view = field(fileTree_, kPlaylistViewKey);
    // The type is tested first, so get runs only on text.
    playlistView_ = view.is_string() && view.get<std::string>() == kPicturesView ? kPicturesView
                                                                                 : kTitlesView;
    return std::nullopt;
}

// The return value is copied before the guard releases the lock, so the caller's string is
// independent of later saves.
std::string Config::videoPath() const {
    std::lock_guard guard(lock_);
    return videoPath_;
}

long long Config::serverPort() const {
    std::lock_guard guard(lock_);
    return serverPort_;
}

// Takes no lock itself, because serverPort() does. The range is checked again here since
// saveServerPort stores the port as given: after saving 0, serverPort() gives 0 and this gives
// 19790.
int Config::effectivePort() const { return tessel::effectivePort(serverPort()); }

std::string Config::language() const {
    std::lock_guard guard(lock_);
    return language_;
}

std::string Config::playlistView() const {
    std::lock_guard guard(lock_);
    return playlistView_;
}

Error Config::writeFile() const { return writeSettingsFile(filePath_, emitSettingsYaml(fileTree_)); }

// The caller holds the lock. A null section puts the key at the top level of the tree; a section
// that is absent or not a map is replaced by an empty map before the key is set.
template <class Value>
Error Config::save(const char* section, const char* key, const Value& value) {
    if (section) {
        if (!fileTree_.contains(section) || !fileTree_[section].is_object()) fileTree_[section] = SettingsTree::object();
        fileTree_[section][key] = value;
    } else {
        fileTree_[key] = value;
    }
    return writeFile();
}

// A returned error concerns the write alone: the field and the tree already hold the new path, and
// the next save writes the whole tree again.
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

Error Config::savePlaylistView(const std::string& view) {
    std::lock_guard guard(lock_);
    playlistView_ = view;
    return save(nullptr, kPlaylistViewKey, view);
}

// Uses find rather than operator[], so asking for an absent key adds nothing to the tree. The
// result is a copy, usable after the lock is released.
SettingsTree Config::storedValue(const std::string& section, const std::string& key) const {
    std::lock_guard guard(lock_);
    const auto found = fileTree_.find(section);
    if (found == fileTree_.end() || !found->is_object()) return nullptr;
    const auto value = found->find(key);
    return value == found->end() ? SettingsTree(nullptr) : *value;
}

// Merges into the section: keys of it that `values` does not name keep their stored value.
Error Config::saveSection(const std::string& section, const SettingsTree& values) {
    std::lock_guard guard(lock_);
    if (!fileTree_.contains(section) || !fileTree_[section].is_object()) fileTree_[section] = SettingsTree::object();
    for (const auto& [key, value] : values.items()) fileTree_[section][key] = value;
    return writeFile();
}

}  // namespace tessel
