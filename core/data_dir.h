#pragma once

#include <string>

#include "core/error.h"

namespace tessel {

// The user's configuration directory after the XDG rule: $XDG_CONFIG_HOME
// when set and not empty (it must be absolute), else $HOME/.config.
Result<std::string> userConfigDir();

// The data directory (user configuration directory + brindlework/tesselview),
// created with every missing parent, mode 0755 as reduced by the umask.
Result<std::string> getAppDataDir();

}  // namespace tessel
