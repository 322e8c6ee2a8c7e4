/*
 * Joins a name to the clip folder, cleans both as text and returns the joined path only when it
 * still lies under the cleaned folder.
 */
#include "media/clip_location.h"

#include "media/clean_path.h"

namespace tessel {

std::optional<std::string> clipPathInsideFolder(const std::string& folderSetting,
                                                const std::string& relativeName,
                                                FolderItself folderItself) {
    if (folderSetting.empty() || relativeName.empty()) return std::nullopt;
    if (relativeName.find('\0') != std::string::npos) return std::nullopt;
    const std::string folder = cleanPath(folderSetting);
    const std::string fullPath = cleanPath(folderSetting + "/" + relativeName);
    if (fullPath == folder) {
        if (folderItself == FolderItself::Allowed) return fullPath;
        return std::nullopt;
    }
    // The closing slash keeps siblings out: with folder "/clips", the name "../clips2/a" cleans to
    // "/clips2/a", which lacks the prefix "/clips/".
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (fullPath.size() <= prefix.size() || fullPath.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return fullPath;
}

}  // namespace tessel
