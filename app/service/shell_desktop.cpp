/*
 * Passes folder selection and fullscreen requests on to the shell's free functions through one
 * object shared by the process.
 */
#include "app/service/desktop.h"
#include "app/shell/desktop.h"

namespace tessel {

namespace {

class ShellDesktop final : public Desktop {
  public:
    // The qualified name matters: a plain selectDirectory() would call this method again without
    // end.
    std::string selectDirectory() override { return ::tessel::selectDirectory(); }
    bool toggleFullscreen() override { return ::tessel::toggleFullscreen(); }
};

}  // namespace

Desktop& shellDesktop() {
    static ShellDesktop desktop;
    return desktop;
}

}  // namespace tessel
