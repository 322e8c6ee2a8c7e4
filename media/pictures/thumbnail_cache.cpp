/*
 * Finds, checks, reads and writes PNG entries in the desktop's thumbnail cache, where an entry's
 * file name is the MD5 of the clip's URI. Reading goes from openCacheEntry through a size and
 * header check to the PNG decoder, and yields text keys that keysAreCurrent compares with the
 * clip's path and modification time. Writing fills a temporary file beside the target and renames
 * it; removeLeftoverPictureFiles recognises such temporaries by the shape of their names. Nothing
 * is kept in memory between calls, so the folders on disk are the only shared state.
 */
#include "media/pictures/thumbnail_cache.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/gobject_ptr.h"
#include "media/unique_fd.h"

#ifndef TESSEL_VERSION
// Without a version from the build, failure records go to the folder tesselview-0.
#define TESSEL_VERSION "0"
#endif

namespace tessel {

namespace {

// The folder name of this program's failure records.
constexpr const char* kFailFolder = "tesselview-" TESSEL_VERSION;

// Accepts null, so the result of getenv can be passed straight in.
bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Gives 32 lower-case hex digits, the length that isLeftoverPictureName counts on.
std::string md5Hex(const std::string& text) {
    GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_MD5, text.data(),
                                                  static_cast<gssize>(text.size())));
    return digest.get();
}

// Makes `folder` and its missing parents, each new one with mode 0700.
Error makeFolders(const std::string& folder) {
    // Folders that exist already count as success and keep the mode they have.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

// Expects a path with a slash in it, as the path builders below produce.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The whole of a regular file, read from its start whatever its offset.
std::optional<std::string> readEntry(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxCacheEntryBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // pread may deliver less than asked, so the loop goes on from `done`; passing the offset
        // explicitly leaves the descriptor's own position untouched.
        const ssize_t count =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        // Zero here means the file shrank after fstat measured it, and a partly filled buffer must
        // not pass for an entry.
        if (count <= 0) return std::nullopt;
        done += static_cast<size_t>(count);
    }
    return bytes;
}

// A PNG signature and an IHDR chunk within the size allowed to entries.
bool headerIsAcceptable(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The 24 bytes are the signature (0 to 7), the chunk's length (8 to 11), its type (12 to 15),
    // the width (16 to 19) and the height (20 to 23).
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    std::memcpy(&width, bytes.data() + 16, 4);
    std::memcpy(&height, bytes.data() + 20, 4);
    // PNG stores numbers with the high byte first: 00 00 01 00 is 256 and passes, 00 00 02 01 is
    // 513 and is refused.
    width = ntohl(width);
    height = ntohl(height);
    return width >= 1 && height >= 1 && width <= kMaxCacheEntrySide && height <= kMaxCacheEntrySide;
}

GObjectPtr<GdkPixbuf> decodePng(const std::string& bytes) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return nullptr;
    const bool written = gdk_pixbuf_loader_write(
        loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    // The loader has to be closed before its last reference goes, so this runs even when the write
    // failed. Closing also reports a picture that ends too early.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (!written || !closed) return nullptr;
    GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
    // The loader owns the picture and is released on return; the extra reference keeps the picture
    // alive for the caller.
    return GObjectPtr<GdkPixbuf>(picture ? GDK_PIXBUF(g_object_ref(picture)) : nullptr);
}

// <32 hex digits>.png.<6 letters or digits>, as writeThumbnailFile names them.
bool isLeftoverPictureName(const std::string& name) {
    // The parts add up to 43 characters: digits at 0 to 31, ".png." at 32 to 36 and the random
    // suffix from 37 on.
    if (name.size() != 32 + 5 + 6 || name.compare(32, 5, ".png.") != 0) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (i < 32 && !std::isxdigit(c)) return false;
        if (i >= 37 && !std::isalnum(c)) return false;
    }
    return true;
}

// The callback through which gdk-pixbuf hands over encoded bytes, with `data` pointing at the
// descriptor. It may return TRUE only once the whole block is written, hence the loop over short
// writes.
gboolean writeToFd(const gchar* bytes, gsize count, GError** error, gpointer data) {
    const int fd = *static_cast<int*>(data);
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            g_set_error_literal(error, G_FILE_ERROR, g_file_error_from_errno(errno),
                                std::strerror(errno));
            return FALSE;
        }
        bytes += written;
        count -= static_cast<gsize>(written);
    }
    return TRUE;
}

}  // namespace

int thumbnailEdge(ThumbnailSize size) { return size == ThumbnailSize::Large ? 256 : 128; }

const char* thumbnailFolderName(ThumbnailSize size) {
    return size == ThumbnailSize::Large ? "large" : "normal";
}

std::optional<ThumbnailSize> parseThumbnailSize(const std::string& name) {
    if (name == "normal") return ThumbnailSize::Normal;
    if (name == "large") return ThumbnailSize::Large;
    return std::nullopt;
}

std::string thumbnailRoot() {
    // Read anew each time (not GLib's cached value): the environment is the
    // user's, and tests point it at folders of their own.
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] != '\0') {
        // A relative value is passed over and HOME is tried next, just as when the variable is
        // unset.
        if (isAbsolute(cacheHome)) return std::string(cacheHome) + "/thumbnails";
    }
    const char* home = std::getenv("HOME");
    if (!isAbsolute(home)) return "";
    return std::string(home) + "/.cache/thumbnails";
}

std::string fileUriForPath(const std::string& absolutePath) {
    // GLib's rule is the one the desktop's file managers name files by, so
    // the MD5 of our URI finds the pictures they made, and the other way round.
    GCharPtr uri(g_filename_to_uri(absolutePath.c_str(), nullptr, nullptr));
    // GLib gives null for a path that is not absolute, which becomes an empty URI here.
    return uri ? uri.get() : "";
}

std::string thumbnailPathFor(const std::string& root, ThumbnailSize size, const std::string& uri) {
    return root + "/" + thumbnailFolderName(size) + "/" + md5Hex(uri) + ".png";
}

std::string failRecordPathFor(const std::string& root, const std::string& uri) {
    // The version is part of the folder, so a failure recorded by one version is not found by
    // another, which will try the clip again.
    return root + "/fail/" + kFailFolder + "/" + md5Hex(uri) + ".png";
}

std::string failRecordFolder(const std::string& root) { return root + "/fail/" + kFailFolder; }

int openCacheEntry(const std::string& path) {
    // Looked at first, so that a device is never opened; then opened without
    // following a link or waiting, and looked at again through the descriptor.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    // The path may name another file by the time it is opened, so only what the descriptor itself
    // reports counts.
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxCacheEntryBytes) {
        return -1;
    }
    // Ownership passes to the caller; without release() the descriptor would be closed on return.
    return fd.release();
}

std::optional<ThumbnailKeys> readThumbnailKeys(const std::string& pngPath) {
    UniqueFd fd(openCacheEntry(pngPath));
    if (!fd) return std::nullopt;
    return readThumbnailKeys(fd.get());
}

std::optional<ThumbnailKeys> readThumbnailKeys(int entryFd) {
    const auto bytes = readEntry(entryFd);
    // A small file can declare an enormous picture, so the header is judged before the decoder
    // allocates memory for it.
    if (!bytes || !headerIsAcceptable(*bytes)) return std::nullopt;
    GObjectPtr<GdkPixbuf> picture = decodePng(*bytes);
    if (!picture) return std::nullopt;
    const char* uri = gdk_pixbuf_get_option(picture.get(), "tEXt::Thumb::URI");
    const char* mtime = gdk_pixbuf_get_option(picture.get(), "tEXt::Thumb::MTime");
    if (uri == nullptr || mtime == nullptr) return std::nullopt;
    ThumbnailKeys keys;
    // The loader hands tEXt values over as if they were Latin-1, turned into
    // UTF-8; a writer that put raw UTF-8 (or other) bytes there gets them back.
    GCharPtr original(g_convert(uri, -1, "ISO-8859-1", "UTF-8", nullptr, nullptr, nullptr));
    // For example, the UTF-8 bytes C3 A9 arrive as two separate characters and become C3 A9 again.
    // Text with characters outside Latin-1 cannot be converted and is kept as it came.
    keys.uri = original ? original.get() : uri;
    char* end = nullptr;
    keys.mtime = std::strtoll(mtime, &end, 10);
    // The whole value must be a number: "12.5" stops at the point and the entry is refused.
    if (end == mtime || *end != '\0') return std::nullopt;
    if (const char* length = gdk_pixbuf_get_option(picture.get(), "tEXt::Thumb::Movie::Length")) {
        // Some writers give fractions of a second.
        char* lengthEnd = nullptr;
        const double seconds = g_ascii_strtod(length, &lengthEnd);
        // The length is optional, so an unreadable or negative one is dropped without refusing the
        // entry. "12.6" is rounded to 13.
        if (lengthEnd != length && seconds >= 0) keys.lengthSeconds = std::llround(seconds);
    }
    return keys;
}

bool keysAreCurrent(const ThumbnailKeys& keys, const std::string& absolutePath,
                    const struct stat& info) {
    // Compares whole seconds for equality, so a clip whose time moved backwards is out of date
    // too.
    if (keys.mtime != static_cast<long long>(info.st_mtime)) return false;
    if (keys.uri == fileUriForPath(absolutePath)) return true;
    // Other writers escape other characters, or write the bare path (as
    // ffmpegthumbnailer does for a file given by its path): compare paths.
    if (keys.uri == absolutePath) return true;
    GCharPtr theirPath(g_filename_from_uri(keys.uri.c_str(), nullptr, nullptr));
    return theirPath && absolutePath == theirPath.get();
}

void removeLeftoverPictureFiles(const std::string& folder, std::chrono::seconds minimumAge) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!isLeftoverPictureName(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link with a fitting name is left in
        // place.
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // With the default of 60 seconds, a file 59 seconds old stays and one of 60 goes. A
        // modification time in the future gives a negative age, and the file stays.
        if (now - std::chrono::system_clock::from_time_t(info.st_mtime) >= minimumAge) {
            unlink(path.c_str());
        }
    }
}

Error writeThumbnailFile(const std::string& pngPath, GdkPixbuf* picture,
                         const ThumbnailFacts& facts) {
    const std::string folder = folderOf(pngPath);
    if (Error error = makeFolders(folder)) return error;

    std::string temporary = pngPath + ".XXXXXX";
    // Replaces the six X's inside `temporary` itself, which from here on holds the real name.
    // Being in the same folder keeps the later rename within one file system.
    const int fd = g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create a file in " + folder + ": " + std::strerror(errno);

    const std::string mtime = std::to_string(facts.mtime);
    const std::string size = std::to_string(facts.size);
    // Declared out here because `values` only borrows character pointers: the strings behind them
    // must live until the save has finished.
    const std::string length = facts.lengthSeconds ? std::to_string(*facts.lengthSeconds) : "";
    std::vector<const char*> keys = {"tEXt::Thumb::URI", "tEXt::Thumb::MTime", "tEXt::Thumb::Size",
                                     "tEXt::Software"};
    std::vector<const char*> values = {facts.uri.c_str(), mtime.c_str(), size.c_str(),
                                       "Tesselview"};
    if (!facts.mimeType.empty()) {
        keys.push_back("tEXt::Thumb::Mimetype");
        values.push_back(facts.mimeType.c_str());
    }
    if (facts.lengthSeconds) {
        keys.push_back("tEXt::Thumb::Movie::Length");
        values.push_back(length.c_str());
    }
    // gdk-pixbuf finds the end of both arrays by a null entry, and the two must stay in step, key
    // for value.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    GErrorSlot error;
    int target = fd;
    const bool saved = gdk_pixbuf_save_to_callbackv(picture, writeToFd, &target, "png",
                                                    const_cast<char**>(keys.data()),
                                                    const_cast<char**>(values.data()), error.out());
    // Closed whether or not the save worked, and checked because some file systems report a failed
    // write only now.
    const bool closed = close(fd) == 0;
    if (!saved || !closed) {
        g_unlink(temporary.c_str());
        const GErrorPtr failure = error.take();
        return "cannot write " + pngPath + ": " +
               (failure ? std::string(failure->message) : std::string(std::strerror(errno)));
    }
    if (g_rename(temporary.c_str(), pngPath.c_str()) != 0) {
        // Copied before the unlink, which may change errno.
        const std::string reason = std::strerror(errno);
        g_unlink(temporary.c_str());
        return "cannot write " + pngPath + ": " + reason;
    }
    return std::nullopt;
}

}  // namespace tessel
