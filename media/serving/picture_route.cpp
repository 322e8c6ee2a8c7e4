#include "media/serving/picture_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/pictures/cache_folders.h"
#include "media/pictures/thumbnail_cache.h"
#include "media/serving/clip_request.h"
#include "media/serving/file_response.h"
#include "media/serving/interface_origin.h"
#include "media/serving/text_answers.h"
#include "media/unique_fd.h"

namespace tessel {

bool servePicture(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
                  std::string_view query, const Config& config) {
    const HeaderList headers = {{"Access-Control-Allow-Origin", kInterfaceOrigin}};
    auto fail = [&](unsigned status, std::string_view message) {
        return sendTextLine(connection, request, status, message, headers);
    };

    // Pictures show what the clips hold: only the interface's own page may
    // read them.
    if (!comesFromInterface(request)) return fail(403, "forbidden");

    std::string_view sizeName = queryValue(query, "size");
    const auto size = parseThumbnailSize(sizeName.empty() ? "normal" : std::string(sizeName));
    if (!size) return fail(400, "invalid size");

    const RequestedClip clip = findRequestedClip(rawPath, kPictureRoute, config);
    if (clip.refusalStatus != 0) return fail(clip.refusalStatus, clip.refusal);
    const std::string root = usableThumbnailRoot();
    if (root.empty()) return fail(404, "picture not ready");
    const std::string picturePath = thumbnailPathFor(root, *size, fileUriForPath(clip.path));

    // Open first, then check what was opened: a picture replaced meanwhile
    // is either wholly the old one or wholly the new one.
    const UniqueFd fd(openCacheEntry(picturePath));
    if (!fd) return fail(404, "picture not ready");
    struct stat pictureInfo {};
    const auto keys = readThumbnailKeys(fd.get());
    if (fstat(fd.get(), &pictureInfo) != 0 || !keys ||
        !keysAreCurrent(*keys, clip.path, clip.info)) {
        return fail(404, "picture not ready");
    }
    return serveOpenFile(connection, request, fd.get(), pictureInfo, "picture.png", headers);
}

}  // namespace tessel
