/*
 * Reads the settings file whole and replaces it by way of a temporary file. A save first finds the
 * real file behind a symbolic link, fills a new file in that file's folder with the old mode and,
 * where permitted, the old owner, and then renames it into place. Once the temporary file exists,
 * a failed step removes it and returns the system's message. Files left by a killed save are found
 * later by their name and age.
 */
#include "core/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tessel {
namespace {

// A save writes its text to a file of this name and six random characters
// beside config.yaml, then renames it over config.yaml.
constexpr const char* kSaveFilePrefix = ".config.yaml.";

// Reads errno, so call it before any other system call can overwrite the cause.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool isLeftoverSaveName(const std::string& name) {
    const std::string prefix = kSaveFilePrefix;
    // The prefix has 13 characters, so just names of 19 characters can match.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// The file that a save replaces: the target of config.yaml when it is a
// symbolic link, else config.yaml itself.
std::string replacementTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat info {};
    // Replacing the link's target rather than the link keeps the link itself in place.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A dangling link: write where it points.
        ssize_t n = ::readlink(path.c_str(), resolved, sizeof resolved - 1);
        if (n > 0) {
            std::string target(resolved, static_cast<size_t>(n));
            if (target.front() == '/') return target;
            // A relative target counts from the link's own folder: /data/config.yaml pointing to
            // shared/c.yaml gives /data/shared/c.yaml. Without a slash in the path, rfind + 1
            // wraps to 0 and the folder part is empty.
            return path.substr(0, path.rfind('/') + 1) + target;
        }
    }
    return path;
}

}  // namespace

Result<std::string> readSettingsFile(const std::string& path, bool& missing) {
    // O_NONBLOCK lets the open of a FIFO return at once, and the type check below then turns it
    // away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0) return Result<std::string>::fail(systemError("open", path));
    struct stat info {};
    std::string failure;
    if (::fstat(fd, &info) != 0) {
        failure = systemError("stat", path);
    } else if (S_ISDIR(info.st_mode)) {
        failure = "read " + path + ": " + std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        failure = "read " + path + ": not a regular file";
    }
    std::string text;
    char buffer[8192];
    // Skipped entirely when a check above failed. A read interrupted by a signal goes round again,
    // and an empty file gives empty text.
    while (failure.empty()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            failure = systemError("read", path);
        }
    }
    ::close(fd);
    if (!failure.empty()) return Result<std::string>::fail(failure);
    return Result<std::string>::ok(std::move(text));
}

Error writeSettingsFile(const std::string& path, const std::string& text) {
    const std::string target = replacementTarget(path);
    // The temporary file goes into the target's folder because rename cannot move a file across
    // file systems.
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    std::string temp = folder + kSaveFilePrefix + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return systemError("open", target);

    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        // Keeps the permission bits along with set-user-ID, set-group-ID and sticky. The mode is
        // applied after fchown, since a change of owner may clear some of them.
        mode = old.st_mode & 07777;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keep our own ownership */ }
    } else {
        // umask can be read only by setting it, so the old value is put back at once. A mask of
        // 022 gives a new file mode 0644, and 077 gives 0600.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0644 & ~mask;
    }
    auto fail = [&](const char* what) {
        // The message is built first, as close and unlink may change errno.
        Error err = systemError(what, target);
        ::close(fd);
        ::unlink(temp.c_str());
        return err;
    };
    if (::fchmod(fd, mode) != 0) return fail("chmod");
    size_t written = 0;
    // One write may take only part of the text, so the loop continues from the count written so
    // far.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("write");
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) return fail("sync");
    // Handled apart from fail(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        Error err = systemError("close", target);
        ::unlink(temp.c_str());
        return err;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        Error err = systemError("rename", target);
        ::unlink(temp.c_str());
        return err;
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here is not reported.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

void removeLeftoverSaves(const std::string& dataDir, std::chrono::seconds minimumAge) {
    DIR* dir = ::opendir(dataDir.c_str());
    if (!dir) return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isLeftoverSaveName(name)) continue;
        const std::string path = dataDir + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
        // A file dated in the future has a negative age and stays.
        if (now - modified >= minimumAge) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace tessel
