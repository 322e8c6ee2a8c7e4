#include "media/scanning/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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
};

// Reads every name of a directory (without "." and ".."), sorted by bytes.
// The directory is closed before any of them is visited.
Error listDirectory(const std::string& path, std::vector<Child>& children) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return systemError("open", path, errno);
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        const int error = errno;
        close(fd);
        return systemError("open", path, error);
    }
    while (true) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0) return systemError("readdirent", path, errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        children.push_back({name, entry->d_type});
    }
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.name < b.name; });
    return std::nullopt;
}

std::string joinPath(const std::string& parent, const std::string& name) {
    if (!parent.empty() && parent.back() == '/') return parent + name;
    return parent + "/" + name;
}

class Walker {
public:
    explicit Walker(const std::function<void(const WalkEntry&)>& visit) : visit_(visit) {}

    Error walk(const std::string& path, const std::string& relative, const std::string& name,
               bool isDirectory) {
        visit_(WalkEntry{path, relative, name, isDirectory});
        if (!isDirectory) return std::nullopt;
        std::vector<Child> children;
        if (Error error = listDirectory(path, children)) return error;
        for (const Child& child : children) {
            const std::string childPath = joinPath(path, child.name);
            bool childIsDirectory = child.type == DT_DIR;
            if (child.type == DT_UNKNOWN) {
                struct stat info {};
                if (lstat(childPath.c_str(), &info) != 0) {
                    return systemError("lstat", childPath, errno);
                }
                childIsDirectory = S_ISDIR(info.st_mode);
            }
            const std::string childRelative =
                relative == "." ? child.name : relative + "/" + child.name;
            if (Error error = walk(childPath, childRelative, child.name, childIsDirectory)) {
                return error;
            }
        }
        return std::nullopt;
    }

private:
    const std::function<void(const WalkEntry&)>& visit_;
};

std::string lastElement(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos || trimmed == "/") return trimmed;
    return trimmed.substr(slash + 1);
}

}  // namespace

Error walkFolder(const std::string& root, const std::function<void(const WalkEntry&)>& visit) {
    struct stat info {};
    if (lstat(root.c_str(), &info) != 0) return systemError("lstat", root, errno);
    Walker walker(visit);
    return walker.walk(root, ".", lastElement(root), S_ISDIR(info.st_mode));
}

}  // namespace tessel
