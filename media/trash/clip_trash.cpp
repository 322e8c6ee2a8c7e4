#include "media/trash/clip_trash.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/gobject_ptr.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInfoSuffix = ".trashinfo";

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileFree>;

// A trash folder and the path its .trashinfo files name a file by: the
// whole path in the home Trash, the path below the top of the mount in a
// Trash at that top.
struct TrashFolder {
    fs::path folder;
    std::string namedAs;
};

std::optional<dev_t> deviceOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_dev;
}

// The highest folder above the file on the same device.
fs::path mountTopOf(const fs::path& file) {
    // Starts at the folder because the file itself is already gone when findInTrash asks.
    fs::path top = file.parent_path();
    const auto device = deviceOf(top);
    // The root is its own parent, so the second test ends the walk there.
    while (top.has_parent_path() && top.parent_path() != top) {
        if (deviceOf(top.parent_path()) != device) break;
        top = top.parent_path();
    }
    return top;
}

// Every Trash the file may have gone to, as GIO chooses among them.
std::vector<TrashFolder> trashFoldersFor(const fs::path& file) {
    std::vector<TrashFolder> folders{{fs::path(g_get_user_data_dir()) / "Trash", file.string()}};
    const fs::path top = mountTopOf(file);
    // With the mount at /mnt/usb, /mnt/usb/clips/a.mp4 becomes clips/a.mp4.
    const std::string below = file.lexically_relative(top).string();
    const std::string uid = std::to_string(::getuid());
    folders.push_back({top / (".Trash-" + uid), below});
    folders.push_back({top / ".Trash" / uid, below});
    return folders;
}

// The path a .trashinfo names, unescaped; nothing when it cannot be read.
std::optional<std::string> namedPath(const fs::path& info) {
    KeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), info.c_str(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    GCharPtr escaped(g_key_file_get_string(keys.get(), "Trash Info", "Path", nullptr));
    if (!escaped) return std::nullopt;
    // The Path value is percent-encoded: "a b.mp4" is stored as a%20b.mp4. A malformed escape
    // gives null and counts as no path.
    GCharPtr path(g_uri_unescape_string(escaped.get(), nullptr));
    if (!path) return std::nullopt;
    return std::string(path.get());
}

bool isFile(const fs::path& path, const FileIdentity& identity) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && status.st_dev == identity.device &&
           status.st_ino == identity.inode;
}

// The n-th name GIO tries for a file in the Trash: the name itself, then a
// number before the first dot ("clip.2.mp4"), as glocalfile.c does.
std::string trashNameOf(const std::string& name, int n) {
    if (n == 1) return name;
    const auto dot = name.find('.');
    if (dot == std::string::npos) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// GIO takes the first of those names that has no .trashinfo yet, so the
// file lies under one of the names up to the first free one: a few looks
// instead of reading every .trashinfo of the Trash.
std::optional<TrashPlace> findByName(const TrashFolder& trash, const fs::path& file,
                                     const FileIdentity& identity) {
    const std::string name = file.filename().string();
    for (int n = 1;; ++n) {
        const std::string trashName = trashNameOf(name, n);
        const fs::path info = trash.folder / "info" / (trashName + kInfoSuffix);
        std::error_code error;
        if (!fs::exists(info, error)) return std::nullopt;
        const fs::path trashed = trash.folder / "files" / trashName;
        if (isFile(trashed, identity)) return TrashPlace{trashed.string(), info.string()};
    }
}

// The slow way, for a Trash that another program filled in its own way, or
// one emptied in part since: every .trashinfo that names the file.
std::optional<TrashPlace> findByReadingEveryInfo(const TrashFolder& trash, const fs::path& file,
                                                 const FileIdentity& identity) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(trash.folder / "info", error)) {
        const fs::path info = entry.path();
        if (info.extension() != kInfoSuffix) continue;
        const auto named = namedPath(info);
        if (!named || (*named != trash.namedAs && *named != file.string())) continue;
        const fs::path trashed = trash.folder / "files" / info.stem();
        if (isFile(trashed, identity)) return TrashPlace{trashed.string(), info.string()};
    }
    return std::nullopt;
}

std::string messageOf(GErrorSlot& slot) {
    GErrorPtr error = slot.take();
    return error ? error->message : "unknown error";
}

// GLib writes a .trashinfo's text to a file beside it (its name and six
// more characters) and renames that over it.
void dropHalfWrittenInfo(const fs::path& info) {
    const std::string prefix = info.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(info.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            fs::remove(entry.path(), error);
    }
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<TrashPlace> findInTrash(const std::string& path, const FileIdentity& identity) {
    const auto folders = trashFoldersFor(fs::path(path));
    for (const TrashFolder& trash : folders)
        if (auto place = findByName(trash, path, identity)) return place;
    for (const TrashFolder& trash : folders)
        if (auto place = findByReadingEveryInfo(trash, path, identity)) return place;
    return std::nullopt;
}

void dropInfoLeftBehind(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    for (const TrashFolder& trash : trashFoldersFor(fs::path(path))) {
        for (int n = 1;; ++n) {
            const std::string trashName = trashNameOf(name, n);
            const fs::path info = trash.folder / "info" / (trashName + kInfoSuffix);
            std::error_code error;
            if (!fs::exists(info, error)) break;
            if (fs::exists(fs::symlink_status(trash.folder / "files" / trashName, error))) continue;
            // GIO writes the .trashinfo empty first, then its text.
            const auto named = namedPath(info);
            const bool empty = fs::file_size(info, error) == 0 && !error;
            if (!empty && !(named && (*named == trash.namedAs || *named == path))) continue;
            fs::remove(info, error);
            dropHalfWrittenInfo(info);
        }
    }
}

// GIO answers only whether the file went, not under which name.
Result<TrashPlace> moveToTrash(const std::string& path) {
    const auto identity = identityOf(path);
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GErrorSlot error;
    if (!g_file_trash(file.get(), nullptr, error.out()))
        return Result<TrashPlace>::fail("cannot move " + path + " to the Trash: " + messageOf(error));
    auto place = identity ? findInTrash(path, *identity) : std::nullopt;
    if (!place) return Result<TrashPlace>::fail("moved " + path + " to the Trash but cannot find it there");
    return Result<TrashPlace>::ok(std::move(*place));
}

Error restoreFromTrash(const TrashPlace& place, const std::string& originalPath) {
    const fs::path info(place.info);
    const auto named = namedPath(info);
    const fs::path original(originalPath);
    const bool namesOriginal =
        named && (*named == originalPath ||
                  *named == original.lexically_relative(mountTopOf(original)).string());
    if (!namesOriginal) return "the Trash no longer holds " + originalPath;
    std::error_code exists;
    // symlink_status does not follow links, so even a dangling link at the path counts as in the
    // way.
    if (fs::exists(fs::symlink_status(original, exists))) return "a file is in the way at " + originalPath;
    // An error here is not looked at: without the folder the move below fails and reports it.
    fs::create_directories(original.parent_path(), exists);

    GObjectPtr<GFile> from(g_file_new_for_path(place.file.c_str()));
    GObjectPtr<GFile> to(g_file_new_for_path(originalPath.c_str()));
    GErrorSlot error;
    // No overwrite flag is given, so the move also fails when something has appeared at the path
    // since the check. A symbolic link is moved as a link.
    if (!g_file_move(from.get(), to.get(), G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr,
                     error.out()))
        return "cannot restore " + originalPath + ": " + messageOf(error);
    std::error_code ignored;
    // Runs only after the move succeeded, because a failed restore still needs the info file for
    // another try.
    fs::remove(info, ignored);
    return std::nullopt;
}

std::string trashFolderOf(const TrashPlace& place) { return fs::path(place.file).parent_path().string(); }

}  // namespace tessel
