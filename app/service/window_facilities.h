#pragma once

#include <string>

namespace tessel {

// The window and dialog facilities the service needs from the shell,
// behind one seam so that the service runs without a display.
class WindowFacilities {
  public:
    virtual ~WindowFacilities() = default;
    // The chosen folder's absolute path; "" when cancelled.
    virtual std::string selectDirectory() = 0;
    // True when the current window has just entered fullscreen.
    virtual bool toggleFullscreen() = 0;
};

}  // namespace tessel
