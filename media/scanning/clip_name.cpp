#include "media/scanning/clip_name.h"

#include <glib.h>

#include <memory>

namespace tessel {

namespace {

std::string lowerCase(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::unique_ptr<gchar, decltype(&g_free)> lowered(
            g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
        return lowered.get();
    }
    // Not UTF-8: only the ASCII letters have a case to map.
    std::string lowered(text);
    for (char& c : lowered) c = g_ascii_tolower(c);
    return lowered;
}

}  // namespace

std::string_view pathExtension(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (path[i - 1] == '/') break;
        if (path[i - 1] == '.') return path.substr(i - 1);
    }
    return {};
}

bool hasClipExtension(std::string_view path) {
    const std::string_view extension = pathExtension(path);
    // No clip extension is longer than 5 bytes, and a longer one cannot
    // lower-case into one (case mapping never shrinks a text that much).
    if (extension.empty() || extension.size() > 16) return false;
    const std::string lowered = lowerCase(extension);
    return lowered == ".mp4" || lowered == ".mkv" || lowered == ".avi" || lowered == ".webm";
}

std::string clipTitle(std::string_view name) {
    return std::string(name.substr(0, name.size() - pathExtension(name).size()));
}

}  // namespace tessel
