/*
 * Checks where a request comes from, turns its path into a file on disk, and picks single values
 * out of its query. The path is unescaped before it is matched against the clip folder, so an
 * escaped separator or dot is judged in its decoded form.
 */
#include "media/serving/clip_request.h"

#include "media/clip_location.h"
#include "media/percent_decode.h"
#include "media/serving/interface_origin.h"

namespace tessel {

namespace http = boost::beast::http;

bool comesFromInterface(const HttpRequest& request) {
    const auto origin = request.find(http::field::origin);
    return origin != request.end() && asStd(origin->value()) == kInterfaceOrigin;
}

RequestedClip findRequestedClip(std::string_view rawPath, std::string_view route,
                                const Config& config) {
    RequestedClip found;
    auto refuse = [&](unsigned status, std::string_view why) {
        found.refusalStatus = status;
        found.refusal = why;
        return found;
    };
    // `rawPath` must be at least as long as `route`, or substr throws.
    const auto name = decodePercentEscapes(rawPath.substr(route.size()));
    if (name && name->empty()) return refuse(400, "missing file name");
    if (!name) return refuse(400, "invalid path");
    const auto clipPath = clipPathInsideFolder(config.videoPath(), *name);
    if (!clipPath || clipPath->front() != '/') return refuse(400, "invalid path");
    if (stat(clipPath->c_str(), &found.info) != 0 || !S_ISREG(found.info.st_mode)) {
        return refuse(404, "file not found");
    }
    found.path = *clipPath;
    return found;
}

std::string_view queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The '=' must follow at once: looking for "a" in "ab=1&a=2" passes over "ab" and returns
        // "2". The first match wins, and the value is still escaped and points into `query`.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

}  // namespace tessel
