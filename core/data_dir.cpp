/*
 * Works out the configuration and cache folders from environment variables and creates those it
 * needs. getAppDataDir builds on userConfigDir, while settleCacheHome acts on the finding of
 * cacheHomeProblem by changing the process's own environment. Failures come back as text, except
 * in settleCacheHome, which logs them and carries on.
 */
#include "core/data_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace tessel {
namespace {

// getenv gives null for an unset name, which must not reach a std::string; unset and empty look
// the same to callers.
std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// mkdir -p: creates each missing element in turn.
Error makeDirectories(const std::string& path, mode_t mode = 0755) {
    // Starting at 1 skips the leading slash: "/a/b" makes "/a" and then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), mode) == 0 || errno == EEXIST) continue;
        return "mkdir " + prefix + ": " + std::strerror(errno);
    }
    // mkdir reports EEXIST for a plain file as well, so the final path still has to prove to be a
    // directory.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "stat " + path + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "mkdir " + path + ": not a directory";
    return std::nullopt;
}

}  // namespace

Result<std::string> userConfigDir() {
    std::string xdg = envOrEmpty("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        if (xdg.front() != '/')
            return Result<std::string>::fail("path in $XDG_CONFIG_HOME is relative");
        return Result<std::string>::ok(xdg);
    }
    std::string home = envOrEmpty("HOME");
    if (home.empty()) {
        return Result<std::string>::fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
    }
    return Result<std::string>::ok(home + "/.config");
}

Error cacheHomeProblem() {
    std::string xdg = envOrEmpty("XDG_CACHE_HOME");
    if (xdg.empty()) return std::nullopt;
    // Tested before anything is made, or a relative value would create folders under the working
    // directory.
    if (xdg.front() != '/') return "path in $XDG_CACHE_HOME is relative";
    if (Error err = makeDirectories(xdg, 0700)) return err;
    // Creating files in a folder takes both write and search permission.
    if (::access(xdg.c_str(), W_OK | X_OK) != 0) return xdg + ": " + std::strerror(errno);
    return std::nullopt;
}

void settleCacheHome() {
    Error problem = cacheHomeProblem();
    if (!problem) return;
    std::string home = envOrEmpty("HOME");
    if (home.empty() || home.front() != '/') {
        ::unsetenv("XDG_CACHE_HOME");
        logLine("ignoring $XDG_CACHE_HOME (" + *problem + "): caches go to the default place");
        return;
    }
    while (!home.empty() && home.back() == '/') home.pop_back();
    // A HOME of "/" has been trimmed to nothing by now, which gives "/.cache".
    const std::string fallback = home + "/.cache";
    ::setenv("XDG_CACHE_HOME", fallback.c_str(), 1);
    logLine("ignoring $XDG_CACHE_HOME (" + *problem + "): caches go to " + fallback);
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
