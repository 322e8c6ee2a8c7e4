#pragma once

#include <string>

#include "core/error.h"

namespace tessel {

// The user's configuration directory after the XDG rule: $XDG_CONFIG_HOME
// when set and not empty (it must be absolute), else $HOME/.config.
Result<std::string> userConfigDir();

// Why $XDG_CACHE_HOME cannot hold the user's caches: it is relative, or not
// a folder that exists (or can be made, mode 0700) and can be written in.
// Nothing when it is unset, empty or usable.
Error cacheHomeProblem();

// WebKit's sandbox, the GL library's shader cache and the clip pictures keep
// their caches in $XDG_CACHE_HOME, and an unusable one aborts the web
// process or scatters them into the working folder. Such a value is replaced
// by $HOME/.cache (dropped, when HOME is not absolute either), with a
// start-up note. Call first, while the process has one thread.
void settleCacheHome();

// The data directory (user configuration directory + brindlework/tesselview),
// created with every missing parent, mode 0755 as reduced by the umask.
Result<std::string> getAppDataDir();

}  // namespace tessel
