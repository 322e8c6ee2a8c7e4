#include "media/serving/preview_route.h"

#include <sys/stat.h>

#include "media/pictures/cache_folders.h"
#include "media/pictures/preview_cache.h"
#include "media/pictures/thumbnail_cache.h"
#include "media/serving/clip_request.h"
#include "media/serving/file_response.h"
#include "media/serving/interface_origin.h"
#include "media/serving/text_answers.h"

namespace tessel {

bool servePreview(HttpConnection& connection, const HttpRequest& request, std::string_view rawPath,
                  std::string_view query, const Config& config) {
    const HeaderList headers = {{"Access-Control-Allow-Origin", kInterfaceOrigin}};
    auto fail = [&](unsigned status, std::string_view message) {
        return sendTextLine(connection, request, status, message, headers);
    };

    // Sheets show what the clips hold: only the interface's own page may read them.
    if (!comesFromInterface(request)) return fail(403, "forbidden");
    const std::string_view part = queryValue(query, "part");
    if (part != "sheet" && part != "index") return fail(400, "invalid part");

    const RequestedClip clip = findRequestedClip(rawPath, kPreviewRoute, config);
    if (clip.refusalStatus != 0) return fail(clip.refusalStatus, clip.refusal);
    const std::string root = usablePreviewRoot();
    if (root.empty()) return fail(404, "preview not ready");
    const std::string uri = fileUriForPath(clip.path);

    // Open first, then check what was opened: an entry replaced meanwhile
    // is either wholly the old one or wholly the new one.
    const UniqueFd index = openPreviewFile(previewIndexPath(root, uri));
    const auto facts = index ? readPreviewIndex(index.get()) : std::nullopt;
    if (!facts || !previewIsCurrent(facts->uri, facts->mtime, clip.path, clip.info)) {
        return fail(404, "preview not ready");
    }
    struct stat info {};
    if (part == "index") {
        if (fstat(index.get(), &info) != 0) return fail(404, "preview not ready");
        return serveOpenFile(connection, request, index.get(), info, "index.json", headers);
    }
    // The sheet the index was written with, not one being replaced.
    const UniqueFd sheet = openPreviewFile(previewSheetPath(root, uri));
    if (!sheet || fstat(sheet.get(), &info) != 0 || info.st_size != facts->sheetSize) {
        return fail(404, "preview not ready");
    }
    return serveOpenFile(connection, request, sheet.get(), info, "sheet.jpg", headers);
}

}  // namespace tessel
