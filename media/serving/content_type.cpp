/*
 * Asks GIO for a content type, first by file name and then by the file's first bytes, and
 * translates the result to a MIME type. Strings from GIO are owned by the caller, hence the g_free
 * deleter.
 */
#include "media/serving/content_type.h"

#include <gio/gio.h>
#include <unistd.h>

#include <memory>

namespace tessel {

namespace {

using GString = std::unique_ptr<gchar, decltype(&g_free)>;

std::string mimeTypeOf(const gchar* contentType) {
    GString mime(g_content_type_get_mime_type(contentType), &g_free);
    return mime ? mime.get() : "application/octet-stream";
}

}  // namespace

std::string contentTypeFor(const std::string& fileName, int fd) {
    gboolean uncertain = FALSE;
    GString byName(g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain), &g_free);
    if (byName && !uncertain) return mimeTypeOf(byName.get());

    unsigned char head[512];
    const ssize_t length = pread(fd, head, sizeof head, 0);
    // An empty or unreadable file offers nothing to sniff, so even an uncertain guess from the
    // name is used.
    if (length <= 0) return byName ? mimeTypeOf(byName.get()) : "application/octet-stream";
    GString byData(g_content_type_guess(nullptr, head, static_cast<gsize>(length), &uncertain),
                   &g_free);
    return byData ? mimeTypeOf(byData.get()) : "application/octet-stream";
}

}  // namespace tessel
