/*
 * Walks a directory tree by recursion, handing each entry to a callback before descending into it.
 * walkFolder settles what the root is and starts a Walker, which lists one directory at a time
 * through listDirectory, then visits the sorted children and calls itself on them. Errors travel
 * back up as return values, so the first one unwinds the whole recursion.
 */
#include "media/scanning/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tessel {

namespace {

std::string systemError(const char* operation, const std::string& path, int error) {
    return std::string(operation) + " " + path + ": " + std::strerror(error);
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct Child {
    std::string name;
    unsigned char type;  // d_type; DT_UNKNOWN means "ask lstat"
    // Empty when the name was not examined or its stat failed; neither ends the walk.
    std::optional<FileFacts> facts;
};

using Examine = std::function<bool(const std::string&)>;

// Reads every name of a directory (without "." and ".."), sorted by bytes,
// with the facts of the files `examine` accepts. The directory is closed
// before any of them is visited.
Error listDirectory(const std::string& path, const Examine& examine, std::vector<Child>& children) {
    // O_NOFOLLOW and O_DIRECTORY make the open fail if the last element has become a link or a
    // file since it was found to be a directory.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return systemError("open", path, errno);
    // On success the DIR owns fd and closedir closes it; on failure fd still has to be closed
    // here.
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        close(fd);
        return systemError("open", path, error);
    }
    while (true) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0) return systemError("readdirent", path, errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        Child child{name, entry->d_type, std::nullopt};
        // An entry of type DT_UNKNOWN may get here and still be a directory; its facts then have
        // isRegular false.
        if (examine && child.type != DT_DIR && examine(child.name)) {
            struct stat info {};
            // Flag 0 follows links, so a link to a file yields the size and time of its target.
            if (fstatat(fd, name, &info, 0) == 0) {
                child.facts = FileFacts{S_ISREG(info.st_mode), static_cast<int64_t>(info.st_size),
                                        static_cast<int64_t>(info.st_mtim.tv_sec),
                                        static_cast<int64_t>(info.st_mtim.tv_nsec)};
            }
        }
        children.push_back(std::move(child));
    }
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.name < b.name; });
    return std::nullopt;
}

// The check keeps a root of "/" from giving "//a" instead of "/a".
std::string joinPath(const std::string& parent, const std::string& name) {
    if (!parent.empty() && parent.back() == '/') return parent + name;
    return parent + "/" + name;
}

class Walker {
public:
    Walker(const std::function<void(const WalkEntry&)>& visit, const Examine& examine)
        : visit_(visit), examine_(examine) {}

    // The WalkEntry holds references and a pointer into the callers' variables, so a visitor must
    // copy whatever it keeps beyond the call.
    Error walk(const std::string& path, const std::string& relative, const std::string& name,
               bool isDirectory, const FileFacts* facts = nullptr) {
        visit_(WalkEntry{path, relative, name, isDirectory, facts});
        if (!isDirectory) return std::nullopt;
        std::vector<Child> children;
        if (Error error = listDirectory(path, examine_, children)) return error;
        for (const Child& child : children) {
            const std::string childPath = joinPath(path, child.name);
            // A link has type DT_LNK, so it is visited as a non-directory and not descended into.
            bool childIsDirectory = child.type == DT_DIR;
            if (child.type == DT_UNKNOWN) {
                struct stat info {};
                // lstat, not stat, so that a link to a directory does not count as one here
                // either.
                if (lstat(childPath.c_str(), &info) != 0) {
                    return systemError("lstat", childPath, errno);
                }
                childIsDirectory = S_ISDIR(info.st_mode);
            }
            // Children of the root drop the ".": "a", then "a/b", not "./a/b".
            const std::string childRelative =
                relative == "." ? child.name : relative + "/" + child.name;
            const FileFacts* childFacts = child.facts ? &*child.facts : nullptr;
            if (Error error =
                    walk(childPath, childRelative, child.name, childIsDirectory, childFacts)) {
                return error;
            }
        }
        return std::nullopt;
    }

private:
    const std::function<void(const WalkEntry&)>& visit_;
    const Examine& examine_;
};

// Trailing slashes are ignored: "/clips/day/" gives "day", while "/" stays "/".
std::string lastElement(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos || trimmed == "/") return trimmed;
    return trimmed.substr(slash + 1);
}

}  // namespace

Error walkFolder(const std::string& root, const std::function<void(const WalkEntry&)>& visit,
                 const Examine& examine) {
    struct stat info {};
    if (lstat(root.c_str(), &info) != 0) return systemError("lstat", root, errno);
    Walker walker(visit, examine);
    // A root that is not a directory is visited once, without facts, and the walk ends without
    // error.
    return walker.walk(root, ".", lastElement(root), S_ISDIR(info.st_mode));
}

}  // namespace tessel
