#pragma once

#include <glib.h>

#include <string>

#include "core/gobject_ptr.h"

namespace tessel {

// The built interface (frontend/dist), embedded in the program at build
// time and served from memory under tessel://app/.
inline constexpr const char* kInterfaceScheme = "tessel";
inline constexpr const char* kStartPage = "tessel://app/";

struct InterfaceFile {
    GBytesPtr contents;
    std::string mimeType;
};

// Whether the embedded tree holds the start page "index.html".
bool interfaceFilesPresent();

// Looks up a request path ("/", "/assets/index-abc.js") relative to the
// embedded folder; "/" is index.html. A path that names no file, or that
// tries to leave the folder, fails with G_IO_ERROR_NOT_FOUND.
InterfaceFile lookupInterfaceFile(const std::string& requestPath, GErrorPtr& error);

// The MIME type served for a file name, by its extension.
std::string interfaceMimeType(const std::string& path);

}  // namespace tessel
