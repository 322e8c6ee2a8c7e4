#include "media/serving/clip_route.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "media/clip_location.h"
#include "media/percent_decode.h"
#include "media/serving/file_response.h"
#include "media/serving/interface_origin.h"
#include "media/serving/text_answers.h"
#include "media/unique_fd.h"

namespace tessel {

bool serveClip(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
               const Config& config) {
    const HeaderList headers = {{"Access-Control-Allow-Origin", kInterfaceOrigin}};
    auto fail = [&](unsigned status, std::string_view message) {
        return sendTextLine(connection, request, status, message, headers);
    };

    const auto name = decodePercentEscapes(rawPath.substr(kClipRoute.size()));
    if (name && name->empty()) return fail(400, "missing file name");
    if (!name) return fail(400, "invalid path");
    // A name leading to the folder itself is let through: opening it shows
    // it is no clip.
    const auto fullPath = clipPathInsideFolder(config.videoPath(), *name, FolderItself::Allowed);
    if (!fullPath) return fail(400, "invalid path");

    // Opened without waiting: a FIFO or a device would otherwise hold the
    // connection until something else opens its other end.
    // Only the library's clips: through a folder link inside the clip
    // folder lies what the scanner never takes.
    const UniqueFd file = openReachableInFolder(config.videoPath(), *fullPath,
                                                O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) {
            return fail(404, "file not found");
        }
        if (errno == EACCES || errno == EPERM) return fail(403, "403 Forbidden");
        return fail(500, "500 Internal Server Error");
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) return fail(500, "500 Internal Server Error");
    // Only regular files: folders are not listed (the interface only ever
    // asks for files), and a FIFO, socket or device is no clip.
    if (!S_ISREG(info.st_mode)) return fail(403, "403 Forbidden");

    const size_t slash = fullPath->rfind('/');
    return serveOpenFile(connection, request, file.get(), info, fullPath->substr(slash + 1),
                         headers);
}

}  // namespace tessel
