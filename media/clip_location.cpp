/*
 * Maps a clip's relative name to a full path by text alone, then opens such a path one element at
 * a time. The first step never touches the disk and so cannot see symbolic links; the second walks
 * down by descriptor and stops at a link between folders. Both must get the same folder setting.
 */
#include "media/clip_location.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "media/clean_path.h"

namespace tessel {

std::optional<std::string> clipPathInsideFolder(const std::string& folderSetting,
                                                const std::string& relativeName,
                                                FolderItself folderItself) {
    if (folderSetting.empty() || relativeName.empty()) return std::nullopt;
    // The path later goes through c_str(), which would end at the NUL and name another file.
    if (relativeName.find('\0') != std::string::npos) return std::nullopt;
    const std::string folder = cleanPath(folderSetting);
    const std::string fullPath = cleanPath(folderSetting + "/" + relativeName);
    if (fullPath == folder) {
        if (folderItself == FolderItself::Allowed) return fullPath;
        return std::nullopt;
    }
    // The closing slash keeps "/clips2/a" from passing as inside "/clips"; the root already ends
    // in one.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (fullPath.size() <= prefix.size() || fullPath.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return fullPath;
}

UniqueFd openReachableInFolder(const std::string& folderSetting, const std::string& fullPath,
                               int flags) {
    const std::string folder = cleanPath(folderSetting);
    if (fullPath == folder) return UniqueFd(open(fullPath.c_str(), flags | O_CLOEXEC));
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (fullPath.compare(0, prefix.size(), prefix) != 0) {
        errno = EINVAL;
        return UniqueFd();
    }
    UniqueFd at(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at) return at;
    size_t start = prefix.size();
    while (true) {
        const size_t slash = fullPath.find('/', start);
        // On the last element slash is npos, and substr cuts the oversized count at the end of the
        // text.
        const std::string name = fullPath.substr(start, slash - start);
        if (slash == std::string::npos) {
            return UniqueFd(openat(at.get(), name.c_str(), flags | O_CLOEXEC));
        }
        // With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so the type check below
        // is what stops it.
        UniqueFd next(openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return next;
        struct stat info {};
        if (fstat(next.get(), &info) != 0) return UniqueFd();
        if (!S_ISDIR(info.st_mode)) {
            // A link to a folder is not a way the library takes.
            errno = ENOENT;
            return UniqueFd();
        }
        at = std::move(next);
        start = slash + 1;
    }
}

}  // namespace tessel
