/*
 * Chooses the root folders for cached pictures and preview sheets by checking owner and mode bits
 * on disk. Pictures fall back from the shared root to a private one and then to an empty string;
 * previews have a single candidate. Nothing is created here and no result is kept, so each call
 * looks at the disk afresh.
 */
#include "media/pictures/cache_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "media/pictures/thumbnail_cache.h"

namespace tessel {

namespace {

constexpr std::string_view kSharedFolder = "/thumbnails";

bool folderIsOursOrMissing(const std::string& path) {
    struct stat info {};
    // A missing path passes; another stat error, such as a denied search, counts as not ours. stat
    // follows links, so a link is judged by its target.
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 022) == 0;
}

void noteFallbackOnce(const std::string& shared, const std::string& chosen) {
    static std::once_flag noted;
    std::call_once(noted, [&] {
        std::printf("The thumbnail cache %s may be changed by others: pictures go to %s\n",
                    shared.c_str(), chosen.empty() ? "no cache" : chosen.c_str());
        std::fflush(stdout);
    });
}

}  // namespace

bool thumbnailFoldersAreOurs(const std::string& root) {
    for (const std::string& folder : {root, root + "/" + thumbnailFolderName(ThumbnailSize::Normal),
                                      root + "/" + thumbnailFolderName(ThumbnailSize::Large),
                                      root + "/fail", failRecordFolder(root)}) {
        if (!folderIsOursOrMissing(folder)) return false;
    }
    return true;
}

std::string privateThumbnailRoot() {
    const std::string shared = thumbnailRoot();
    // The tail is cut by length without being compared, so the shared root has to end in
    // /thumbnails: /home/u/.cache/thumbnails gives /home/u/.cache/tesselview/thumbnails.
    if (shared.size() <= kSharedFolder.size()) return "";
    return shared.substr(0, shared.size() - kSharedFolder.size()) + "/tesselview/thumbnails";
}

std::string usableThumbnailRoot() {
    const std::string shared = thumbnailRoot();
    if (shared.empty() || thumbnailFoldersAreOurs(shared)) return shared;
    const std::string own = privateThumbnailRoot();
    // The parent folder is checked too, since whoever can write there could replace the thumbnails
    // folder inside it.
    const std::string chosen =
        thumbnailFoldersAreOurs(own) && folderIsOursOrMissing(own.substr(0, own.rfind('/'))) ? own
                                                                                             : "";
    noteFallbackOnce(shared, chosen);
    return chosen;
}

std::string usablePreviewRoot() {
    const std::string own = privateThumbnailRoot();
    if (own.empty()) return "";
    const std::string programFolder = own.substr(0, own.rfind('/'));
    const std::string root = programFolder + "/previews";
    for (const std::string& folder : {programFolder, root, root + "/fail"}) {
        if (!folderIsOursOrMissing(folder)) return "";
    }
    return root;
}

}  // namespace tessel
