/*
 * Turns a request path into one of the files embedded in the program as a GResource, together with
 * its MIME type. A lookup first brings the path into one form, refuses one that climbs out of the
 * folder or ends in a slash, and only then asks GLib for the bytes. The check for the start page
 * takes the same route, so both agree on what "/" means.
 */
#include "app/shell/interface_files.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <utility>

extern "C" GResource* tessel_interface_get_resource(void);

namespace tessel {
namespace {

// glib-compile-resources stores the dist folder under this prefix.
constexpr const char* kResourceRoot = "/tessel/interface";

// Compares whole segments between slashes, so "/a/../b" is caught while "/a..b" passes. The last
// segment has no slash after it and ends at the end of the path.
bool leavesFolder(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string interfaceMimeType(const std::string& path) {
    static constexpr std::array<std::pair<const char*, const char*>, 10> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ico", "image/x-icon"},
    }};
    // The suffix must match in case too: "a.PNG" gets the generic type below.
    for (const auto& [extension, type] : kTypes) {
        std::string_view ext(extension);
        if (path.size() >= ext.size() &&
            path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
            return type;
    }
    return "application/octet-stream";
}

bool interfaceFilesPresent() {
    GErrorPtr error;
    return lookupInterfaceFile("/", error).contents != nullptr;
}

InterfaceFile lookupInterfaceFile(const std::string& requestPath, GErrorPtr& error) {
    // From here on path is not empty, which front() and back() below rely on.
    std::string path = requestPath.empty() || requestPath == "/" ? "/index.html" : requestPath;
    if (path.front() != '/') path.insert(path.begin(), '/');
    if (leavesFolder(path) || path.back() == '/') {
        error.reset(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such interface file: %s",
                                requestPath.c_str()));
        return {};
    }
    GErrorSlot slot;
    GBytes* bytes = g_resource_lookup_data(tessel_interface_get_resource(),
                                           (std::string(kResourceRoot) + path).c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, slot.out());
    if (!bytes) {
        error.reset(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such interface file: %s",
                                requestPath.c_str()));
        return {};
    }
    // The lookup returned a reference of our own, which GBytesPtr takes over. The type comes from
    // path, not requestPath, so "/" is served as text/html.
    return InterfaceFile{GBytesPtr(bytes), interfaceMimeType(path)};
}

}  // namespace tessel
