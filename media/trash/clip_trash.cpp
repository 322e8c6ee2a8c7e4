/*
 * Moves a file to the Trash through GIO, finds out which entry it became there, and can move it
 * back. g_file_trash tells only whether it worked, so moveToTrash searches the possible Trash
 * folders afterwards for an info file that names the path. The TrashPlace it finds, together with
 * the original path, is what restoreFromTrash needs later. The restore reads the info file and
 * looks at the target again, since either may have changed in between.
 */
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

// The newest .trashinfo that names the file, with the file beside it.
std::optional<TrashPlace> findInTrash(const fs::path& file) {
    std::optional<TrashPlace> newest;
    fs::file_time_type newestTime{};
    for (const TrashFolder& trash : trashFoldersFor(file)) {
        std::error_code error;
        // A Trash folder that does not exist sets the error and yields no entries, so the search
        // goes on with the next one.
        for (const auto& entry : fs::directory_iterator(trash.folder / "info", error)) {
            const fs::path info = entry.path();
            if (info.extension() != kInfoSuffix) continue;
            const auto named = namedPath(info);
            if (!named || (*named != trash.namedAs && *named != file.string())) continue;
            std::error_code timeError;
            const auto written = fs::last_write_time(info, timeError);
            // The same path may have been trashed several times, so the latest info file wins. One
            // whose time cannot be read is passed over.
            if (timeError || (newest && written < newestTime)) continue;
            newestTime = written;
            // The name in the Trash can differ from the original one, so it is taken from the info
            // file: a.2.mp4.trashinfo belongs to files/a.2.mp4.
            newest = TrashPlace{(trash.folder / "files" / info.stem()).string(), info.string()};
        }
    }
    return newest;
}

std::string messageOf(GErrorSlot& slot) {
    GErrorPtr error = slot.take();
    return error ? error->message : "unknown error";
}

}  // namespace

Result<TrashPlace> moveToTrash(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GErrorSlot error;
    if (!g_file_trash(file.get(), nullptr, error.out()))
        return Result<TrashPlace>::fail("cannot move " + path + " to the Trash: " + messageOf(error));
    auto place = findInTrash(fs::path(path));
    // Unlike the failure above, this one comes after the file has left its place.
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
