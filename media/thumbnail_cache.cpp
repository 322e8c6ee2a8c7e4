/*
 * Names, reads, checks and writes PNG thumbnails in the user's cache folder. A clip's path becomes
 * a URI, and the MD5 of that URI names both its picture and its failure record, so the same path
 * must always give the same URI. The facts written into a picture as text keys are what a later
 * read compares with the clip's present state to tell whether the picture is still current. No
 * state is held in memory between calls.
 */
#include "media/thumbnail_cache.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/gobject_ptr.h"

#ifndef TESSEL_VERSION
// Used when the build sets no version, making the failure folder "tesselview-0". The version is
// part of that folder's name, so records left by a build with another version are not found.
#define TESSEL_VERSION "0"
#endif

namespace tessel {

namespace {

// The folder name of this program's failure records.
constexpr const char* kFailFolder = "tesselview-" TESSEL_VERSION;

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string md5Hex(const std::string& text) {
    GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_MD5, text.data(),
                                                  static_cast<gssize>(text.size())));
    return digest.get();
}

// Makes `folder` and its missing parents, each new one with mode 0700.
Error makeFolders(const std::string& folder) {
    // Folders that already exist count as success and keep the mode they have.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Called by GdkPixbuf with successive pieces of the PNG. One write may take fewer bytes than
// asked, so the loop goes on from where it stopped; an interrupted write is repeated.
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
    // An empty or relative XDG_CACHE_HOME is passed over in favour of HOME. With no absolute HOME
    // either, the result is the empty string, meaning there is no root.
    if (cacheHome != nullptr && cacheHome[0] != '\0') {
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
    // The conversion fails for a path that is not absolute, and the result is then empty.
    return uri ? uri.get() : "";
}

std::string thumbnailPathFor(const std::string& root, ThumbnailSize size, const std::string& uri) {
    return root + "/" + thumbnailFolderName(size) + "/" + md5Hex(uri) + ".png";
}

std::string failRecordPathFor(const std::string& root, const std::string& uri) {
    return root + "/fail/" + kFailFolder + "/" + md5Hex(uri) + ".png";
}

// Loads the whole picture to get at its keys, so a file that cannot be decoded gives nothing, just
// like one without a URI or a modification time.
std::optional<ThumbnailKeys> readThumbnailKeys(const std::string& pngPath) {
    GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new_from_file(pngPath.c_str(), nullptr));
    if (!picture) return std::nullopt;
    const char* uri = gdk_pixbuf_get_option(picture.get(), "tEXt::Thumb::URI");
    const char* mtime = gdk_pixbuf_get_option(picture.get(), "tEXt::Thumb::MTime");
    if (uri == nullptr || mtime == nullptr) return std::nullopt;
    ThumbnailKeys keys;
    // The loader hands tEXt values over as if they were Latin-1, turned into
    // UTF-8; a writer that put raw UTF-8 (or other) bytes there gets them back.
    GCharPtr original(g_convert(uri, -1, "ISO-8859-1", "UTF-8", nullptr, nullptr, nullptr));
    // For example, é stored as the bytes C3 A9 arrives as "Ã©" and is turned back into C3 A9. Text
    // with characters outside Latin-1 cannot be converted and is kept as it came.
    keys.uri = original ? original.get() : uri;
    char* end = nullptr;
    keys.mtime = std::strtoll(mtime, &end, 10);
    // The time must be a whole number with nothing after it: "1700000000" passes, while an empty
    // value or "1700000000.5" rejects the picture.
    if (end == mtime || *end != '\0') return std::nullopt;
    if (const char* length = gdk_pixbuf_get_option(picture.get(), "tEXt::Thumb::Movie::Length")) {
        // Some writers give fractions of a second.
        char* lengthEnd = nullptr;
        const double seconds = g_ascii_strtod(length, &lengthEnd);
        // The length is optional, so a value that is unreadable or negative is dropped without
        // rejecting the picture. "12.5" is stored as 13.
        if (lengthEnd != length && seconds >= 0) keys.lengthSeconds = std::llround(seconds);
    }
    return keys;
}

bool keysAreCurrent(const ThumbnailKeys& keys, const std::string& absolutePath,
                    const struct stat& info) {
    // Equality is required, not "at least as new": a clip replaced by an older file also makes the
    // picture outdated. Fractions of a second are ignored.
    if (keys.mtime != static_cast<long long>(info.st_mtime)) return false;
    if (keys.uri == fileUriForPath(absolutePath)) return true;
    // Other writers escape other characters, or write the bare path (as
    // ffmpegthumbnailer does for a file given by its path): compare paths.
    if (keys.uri == absolutePath) return true;
    GCharPtr theirPath(g_filename_from_uri(keys.uri.c_str(), nullptr, nullptr));
    return theirPath && absolutePath == theirPath.get();
}

// Writes to a temporary file and renames it into place, so a reader finds the earlier picture or
// the complete new one, never a part. Each failure after the temporary file exists removes it
// again.
Error writeThumbnailFile(const std::string& pngPath, GdkPixbuf* picture,
                         const ThumbnailFacts& facts) {
    const std::string folder = folderOf(pngPath);
    if (Error error = makeFolders(folder)) return error;

    // The temporary file sits beside its target because a rename cannot cross file systems. The
    // X's are overwritten in place with the name chosen.
    std::string temporary = pngPath + ".XXXXXX";
    const int fd = g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create a file in " + folder + ": " + std::strerror(errno);

    const std::string mtime = std::to_string(facts.mtime);
    const std::string size = std::to_string(facts.size);
    // The lists below hold bare pointers into these strings and into `facts`, so they all have to
    // live until the save is done.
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
    // The two lists are matched by position and both end with a null, so every key needs its value
    // pushed along with it.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    GErrorSlot error;
    int target = fd;
    const bool saved = gdk_pixbuf_save_to_callbackv(picture, writeToFd, &target, "png",
                                                    const_cast<char**>(keys.data()),
                                                    const_cast<char**>(values.data()), error.out());
    // Closed before the rename and whether or not the save worked; a close that reports an error
    // also keeps the file from replacing the old picture.
    const bool closed = close(fd) == 0;
    if (!saved || !closed) {
        g_unlink(temporary.c_str());
        const GErrorPtr failure = error.take();
        return "cannot write " + pngPath + ": " +
               (failure ? std::string(failure->message) : std::string(std::strerror(errno)));
    }
    if (g_rename(temporary.c_str(), pngPath.c_str()) != 0) {
        // Taken before the unlink, which may change errno.
        const std::string reason = std::strerror(errno);
        g_unlink(temporary.c_str());
        return "cannot write " + pngPath + ": " + reason;
    }
    return std::nullopt;
}

}  // namespace tessel
