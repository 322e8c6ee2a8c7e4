#include "core/data_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tessel {
namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// mkdir -p: creates each missing element in turn.
Error makeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0755) == 0 || errno == EEXIST) continue;
        return "mkdir " + prefix + ": " + std::strerror(errno);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "stat " + path + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "mkdir " + path + ": not a directory";
    return std::nullopt;
}

}  // namespace

Result<std::string> userConfigDir() {
    std::string xdg = envOrEmpty("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        if (xdg.front() != '/') return Result<std::string>::fail("path in $XDG_CONFIG_HOME is relative");
        return Result<std::string>::ok(xdg);
    }
    std::string home = envOrEmpty("HOME");
    if (home.empty()) {
        return Result<std::string>::fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
    }
    return Result<std::string>::ok(home + "/.config");
}

Result<std::string> getAppDataDir() {
    auto base = userConfigDir();
    if (!base) return base;
    std::string dir = base.value;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += "/brindlework/tesselview";
    if (Error err = makeDirectories(dir)) return Result<std::string>::fail(*err);
    return Result<std::string>::ok(dir);
}

}  // namespace tessel
