/*
 * Keeps preview sheets on disk as a JPEG and a JSON index named by the MD5 of the clip's URI,
 * reads the indexes back and trims the folder. Writing packs the tiles into one picture, encodes
 * it, and replaces the sheet and then the index. Reading goes from a checked open through a size
 * limit, a JSON parse and typed fields to a check of the whole index, and yields nothing at the
 * first step that fails. The functions share no state but the files, so names and the order of
 * writes and removals tie them together.
 */
#include "media/pictures/preview_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/gobject_ptr.h"
#include "media/pictures/preview_moments.h"
#include "media/pictures/thumbnail_cache.h"
#include "media/unique_fd.h"

namespace tessel {

namespace {

constexpr long long kMaxIndexBytes = 64 << 10;
constexpr int kSheetQuality = 80;
// A temporary file younger than this may be a write under way.
constexpr auto kLeftoverAge = std::chrono::seconds(60);

// Gives 32 hexadecimal digits; isLeftoverName() and boundPreviewCache() count on that length when
// they take file names apart.
std::string md5Hex(const std::string& text) {
    GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_MD5, text.data(),
                                                  static_cast<gssize>(text.size())));
    return digest.get();
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// write() may take fewer bytes than offered, so it is repeated from where it stopped. On failure
// errno still tells the caller why.
bool writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Writes `bytes` to `path` through a temporary file renamed into place.
Error replaceFile(const std::string& path, const std::string& bytes) {
    const std::string folder = folderOf(path);
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    // The temporary file lies in the target's own folder, so that the rename stays within one file
    // system and swaps the file in one step: a reader finds the old content or the new, never a
    // part.
    std::string temporary = path + ".XXXXXX";
    const int fd = g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create a file in " + folder + ": " + std::strerror(errno);
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    // close() may overwrite errno, so the reason of a failed write is saved first. When the write
    // went well, errno below comes from close() or the rename, whichever failed.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || g_rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(written ? errno : writeErrno);
        g_unlink(temporary.c_str());
        return "cannot write " + path + ": " + reason;
    }
    return std::nullopt;
}

// The whole of a small regular file, read through its descriptor.
std::optional<std::string> readSmallFile(int fd) {
    struct stat info {};
    // The size is checked before the buffer is made, so at most 64 KiB are ever allocated here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxIndexBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 means the file became shorter since fstat(): a partial text is refused.
        if (count <= 0) return std::nullopt;
        done += static_cast<size_t>(count);
    }
    return bytes;
}

std::optional<nlohmann::json> readJsonFile(int fd) {
    const auto bytes = readSmallFile(fd);
    if (!bytes) return std::nullopt;
    // With exceptions turned off, malformed text (an empty file too) gives a discarded value
    // instead of a throw.
    nlohmann::json json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

// Copies one field when it is there and of a fitting type, and otherwise leaves the target alone.
// The type is checked first because get() throws on a mismatch. A whole number such as 12 passes
// for a double, but 12.0 does not pass for an integer.
template <class T>
bool take(const nlohmann::json& json, const char* key, T* value) {
    const auto found = json.find(key);
    if (found == json.end()) return false;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) return false;
    } else if constexpr (std::is_integral_v<T>) {
        if (!found->is_number_integer()) return false;
    } else {
        if (!found->is_number()) return false;
    }
    *value = found->get<T>();
    return true;
}

// The grid must be the one sheetGridFor() gives for the number of times: 15 times need 10 columns
// and 2 rows. A reader can then work out each tile's place from its position in the list.
bool isWellFormed(const PreviewIndex& index) {
    const SheetGrid grid = sheetGridFor(static_cast<int>(index.times.size()));
    return index.duration > 0 && std::isfinite(index.duration) && !index.times.empty() &&
           static_cast<int>(index.times.size()) <= kMostPreviewMoments &&
           index.columns == grid.columns && index.rows == grid.rows &&
           index.tileWidth == kPreviewTileWidth && index.tileHeight >= 1 &&
           index.tileHeight <= kMostPreviewTileHeight && index.sheetSize > 0;
}

// Expects the tiles' pixels one after another without padding, three bytes per pixel, as many
// tiles as there are times. Gives null when the sheet cannot be allocated.
GObjectPtr<GdkPixbuf> packSheet(const PreviewTiles& tiles, SheetGrid grid) {
    GObjectPtr<GdkPixbuf> sheet(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8,
                                               grid.columns * tiles.tileWidth,
                                               grid.rows * tiles.tileHeight));
    if (!sheet) return nullptr;
    // A last row that is not full keeps this black in its unused cells.
    gdk_pixbuf_fill(sheet.get(), 0x000000ff);
    guint8* pixels = gdk_pixbuf_get_pixels(sheet.get());
    const int stride = gdk_pixbuf_get_rowstride(sheet.get());
    const size_t rowBytes = static_cast<size_t>(tiles.tileWidth) * 3;
    const size_t tileBytes = rowBytes * tiles.tileHeight;
    for (size_t tile = 0; tile < tiles.times.size(); ++tile) {
        // With 10 columns and tiles 160 wide, tile 12 falls in column 2 and row 1: left is 320 and
        // top is one tile height.
        const int left = static_cast<int>(tile % grid.columns) * tiles.tileWidth;
        const int top = static_cast<int>(tile / grid.columns) * tiles.tileHeight;
        const char* from = tiles.pixels.data() + tile * tileBytes;
        // Copied row by row, since a sheet's row spans several tiles and may end in padding.
        for (int row = 0; row < tiles.tileHeight; ++row) {
            std::memcpy(pixels + static_cast<size_t>(top + row) * stride + left * 3,
                        from + row * rowBytes, rowBytes);
        }
    }
    return sheet;
}

Result<std::string> encodeJpeg(GdkPixbuf* sheet) {
    gchar* buffer = nullptr;
    gsize size = 0;
    GErrorSlot error;
    const std::string quality = std::to_string(kSheetQuality);
    if (!gdk_pixbuf_save_to_buffer(sheet, &buffer, &size, "jpeg", error.out(), "quality",
                                   quality.c_str(), nullptr)) {
        const GErrorPtr failure = error.take();
        return Result<std::string>::fail(failure ? failure->message : "cannot encode the sheet");
    }
    std::string bytes(buffer, size);
    // The buffer was allocated by the library and is ours to free once its bytes are copied.
    g_free(buffer);
    return Result<std::string>::ok(std::move(bytes));
}

// The field names must match those readPreviewIndex() takes. A URI with bytes that are not UTF-8
// would make dump() throw; the replace handler writes a substitute character for them.
std::string indexText(const std::string& uri, long long mtime, const PreviewTiles& tiles,
                      SheetGrid grid, size_t sheetSize) {
    nlohmann::ordered_json index;
    index["uri"] = uri;
    index["mtime"] = mtime;
    index["duration"] = tiles.durationSeconds;
    index["columns"] = grid.columns;
    index["rows"] = grid.rows;
    index["tile_width"] = tiles.tileWidth;
    index["tile_height"] = tiles.tileHeight;
    index["sheet_size"] = sheetSize;
    nlohmann::ordered_json times = nlohmann::ordered_json::array();
    // Milliseconds are all the page can tell apart.
    for (const double time : tiles.times) times.push_back(std::round(time * 1000) / 1000);
    index["times"] = std::move(times);
    return index.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Matches the names replaceFile() gives its temporary files: 32 digits, the extension, a dot and
// six characters. For ".jpg.a1B2c3" the second dot is at 4, and 4 + 7 is the full length of 11.
bool isLeftoverName(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot != 32) return false;
    const std::string rest = name.substr(dot);
    return (rest.rfind(".jpg.", 0) == 0 || rest.rfind(".json.", 0) == 0) &&
           rest.size() == rest.find('.', 1) + 7;
}

}  // namespace

std::string previewSheetPath(const std::string& root, const std::string& uri) {
    return root + "/" + md5Hex(uri) + ".jpg";
}

std::string previewIndexPath(const std::string& root, const std::string& uri) {
    return root + "/" + md5Hex(uri) + ".json";
}

// A subfolder of its own, because the note's name is the same as that of the clip's index.
std::string previewFailPath(const std::string& root, const std::string& uri) {
    return root + "/fail/" + md5Hex(uri) + ".json";
}

UniqueFd openPreviewFile(const std::string& path) {
    // Looked at first, so that a device is never opened, and again through
    // the descriptor.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return UniqueFd();
    // The path may have changed since lstat(): O_NOFOLLOW refuses a link put there, O_NONBLOCK
    // keeps a FIFO without a writer from blocking the open, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return UniqueFd();
    return fd;
}

std::optional<PreviewIndex> readPreviewIndex(const std::string& path) {
    const UniqueFd fd = openPreviewFile(path);
    if (!fd) return std::nullopt;
    return readPreviewIndex(fd.get());
}

// The number of times is bounded before any is copied; an empty list gets through here and is
// refused by isWellFormed().
std::optional<PreviewIndex> readPreviewIndex(int fd) {
    const auto json = readJsonFile(fd);
    if (!json) return std::nullopt;
    PreviewIndex index;
    const auto times = json->find("times");
    if (!take(*json, "uri", &index.uri) || !take(*json, "mtime", &index.mtime) ||
        !take(*json, "duration", &index.duration) || !take(*json, "columns", &index.columns) ||
        !take(*json, "rows", &index.rows) || !take(*json, "tile_width", &index.tileWidth) ||
        !take(*json, "tile_height", &index.tileHeight) ||
        !take(*json, "sheet_size", &index.sheetSize) || times == json->end() ||
        !times->is_array() || times->size() > static_cast<size_t>(kMostPreviewMoments)) {
        return std::nullopt;
    }
    for (const auto& time : *times) {
        if (!time.is_number()) return std::nullopt;
        index.times.push_back(time.get<double>());
    }
    if (!isWellFormed(index)) return std::nullopt;
    return index;
}

bool previewIsCurrent(const std::string& uri, long long mtime, const std::string& absolutePath,
                      const struct stat& info) {
    // Equal, not merely as new: a clip replaced by an older file is also out of date. Times are
    // compared in whole seconds.
    return mtime == static_cast<long long>(info.st_mtime) && uri == fileUriForPath(absolutePath);
}

Error writePreviewSheet(const std::string& root, const std::string& uri, long long mtime,
                        const PreviewTiles& tiles) {
    const SheetGrid grid = sheetGridFor(static_cast<int>(tiles.times.size()));
    // Without times there is no grid, and nothing has been written yet.
    if (grid.columns == 0) return "no pictures to write";
    GObjectPtr<GdkPixbuf> sheet = packSheet(tiles, grid);
    if (!sheet) return "cannot allocate the sheet";
    const auto jpeg = encodeJpeg(sheet.get());
    if (!jpeg) return jpeg.error;
    // The sheet first: an index names only a sheet that is whole.
    if (Error error = replaceFile(previewSheetPath(root, uri), jpeg.value)) return error;
    return replaceFile(previewIndexPath(root, uri),
                       indexText(uri, mtime, tiles, grid, jpeg.value.size()));
}

// Carries the same uri and mtime fields as an index, which previewFailedBefore() compares with the
// file.
Error writePreviewFailNote(const std::string& root, const std::string& uri, long long mtime,
                           const std::string& why) {
    nlohmann::ordered_json note;
    note["uri"] = uri;
    note["mtime"] = mtime;
    note["error"] = why;
    return replaceFile(previewFailPath(root, uri),
                       note.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool previewFailedBefore(const std::string& root, const std::string& uri,
                         const std::string& absolutePath, const struct stat& info) {
    const UniqueFd fd = openPreviewFile(previewFailPath(root, uri));
    if (!fd) return false;
    const auto note = readJsonFile(fd.get());
    std::string noted;
    long long mtime = 0;
    // A note that is missing, unreadable or about an earlier state of the file counts as no
    // failure, so a changed clip is no longer held back by it.
    return note && take(*note, "uri", &noted) && take(*note, "mtime", &mtime) &&
           previewIsCurrent(noted, mtime, absolutePath, info);
}

void touchPreview(const std::string& root, const std::string& uri) {
    const std::string index = previewIndexPath(root, uri);
    // A null time sets the file's own times to now; the clip's time inside the index stays as it
    // is. Touching the index is enough, as boundPreviewCache() goes by the newer file of the pair.
    // A missing index is ignored.
    utimensat(AT_FDCWD, index.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void boundPreviewCache(const std::string& root, uint64_t maxBytes) {
    struct Entry {
        uint64_t bytes = 0;
        time_t lastUse = 0;
        std::vector<std::string> files;
    };
    std::map<std::string, Entry> entries;  // by md5
    uint64_t total = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(root.c_str()), closedir);
    if (!dir) return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* found = readdir(dir.get())) {
        const std::string name = found->d_name;
        const std::string path = root + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Leftovers are dealt with before the total is known, so old ones go even when the cache
        // is within its bound, and young ones are not counted.
        if (isLeftoverName(name)) {
            if (now - std::chrono::system_clock::from_time_t(info.st_mtime) >= kLeftoverAge) {
                unlink(path.c_str());
            }
            continue;
        }
        // 32 digits and the extension make 36 or 37 characters; files with other names are neither
        // counted nor removed.
        const bool sheet = name.size() == 36 && name.compare(32, 4, ".jpg") == 0;
        const bool index = name.size() == 37 && name.compare(32, 5, ".json") == 0;
        if (!sheet && !index) continue;
        Entry& entry = entries[name.substr(0, 32)];
        entry.bytes += static_cast<uint64_t>(info.st_size);
        // Its newest file: the index is written last and touched when used.
        entry.lastUse = std::max(entry.lastUse, info.st_mtime);
        entry.files.push_back(path);
        total += static_cast<uint64_t>(info.st_size);
    }
    if (total <= maxBytes) return;
    std::vector<const Entry*> oldestFirst;
    // The pointers stay valid because the map is not changed from here on.
    for (const auto& [key, entry] : entries) oldestFirst.push_back(&entry);
    std::sort(oldestFirst.begin(), oldestFirst.end(),
              [](const Entry* a, const Entry* b) { return a->lastUse < b->lastUse; });
    // With a bound of 100 and entries of 50, 40 and 30, oldest first, the total of 120 falls to 70
    // after the first, and the other two stay.
    for (const Entry* entry : oldestFirst) {
        if (total <= maxBytes) break;
        // The index first: a sheet without one is never served.
        std::vector<std::string> files = entry->files;
        // The last letter tells the two apart: 'n' ends .json, 'g' ends .jpg.
        std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
            return (a.back() == 'n') > (b.back() == 'n');
        });
        for (const std::string& file : files) unlink(file.c_str());
        // Never takes off more than is left, as the unsigned total would wrap around.
        total -= std::min(total, entry->bytes);
    }
}

}  // namespace tessel
