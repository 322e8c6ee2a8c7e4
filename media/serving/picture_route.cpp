#include "media/serving/picture_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/clip_location.h"
#include "media/percent_decode.h"
#include "media/pictures/cache_folders.h"
#include "media/pictures/thumbnail_cache.h"
#include "media/serving/file_response.h"
#include "media/serving/interface_origin.h"
#include "media/serving/text_answers.h"
#include "media/unique_fd.h"

namespace tessel {

namespace {

namespace http = boost::beast::http;

std::string_view queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

}  // namespace

bool servePicture(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
                  std::string_view query, const Config& config) {
    const HeaderList headers = {{"Access-Control-Allow-Origin", kInterfaceOrigin}};
    auto fail = [&](unsigned status, std::string_view message) {
        return sendTextLine(connection, request, status, message, headers);
    };

    // Pictures show what the clips hold: only the interface's own page may
    // read them. Its <img> elements are crossorigin, so they always say
    // where they come from; a request that does not say is no page's of ours.
    const auto origin = request.find(http::field::origin);
    if (origin == request.end() || asStd(origin->value()) != kInterfaceOrigin) {
        return fail(403, "forbidden");
    }

    std::string_view sizeName = queryValue(query, "size");
    const auto size = parseThumbnailSize(sizeName.empty() ? "normal" : std::string(sizeName));
    if (!size) return fail(400, "invalid size");

    const auto name = decodePercentEscapes(rawPath.substr(kPictureRoute.size()));
    if (name && name->empty()) return fail(400, "missing file name");
    if (!name) return fail(400, "invalid path");
    const auto clipPath = clipPathInsideFolder(config.videoPath(), *name);
    if (!clipPath || clipPath->front() != '/') return fail(400, "invalid path");

    struct stat clipInfo {};
    if (stat(clipPath->c_str(), &clipInfo) != 0 || !S_ISREG(clipInfo.st_mode)) {
        return fail(404, "file not found");
    }
    const std::string root = usableThumbnailRoot();
    if (root.empty()) return fail(404, "picture not ready");
    const std::string picturePath = thumbnailPathFor(root, *size, fileUriForPath(*clipPath));

    // Open first, then check what was opened: a picture replaced meanwhile
    // is either wholly the old one or wholly the new one.
    const UniqueFd fd(openCacheEntry(picturePath));
    if (!fd) return fail(404, "picture not ready");
    struct stat pictureInfo {};
    const auto keys = readThumbnailKeys(fd.get());
    if (fstat(fd.get(), &pictureInfo) != 0 || !keys ||
        !keysAreCurrent(*keys, *clipPath, clipInfo)) {
        return fail(404, "picture not ready");
    }
    return serveOpenFile(connection, request, fd.get(), pictureInfo, "picture.png", headers);
}

}  // namespace tessel
