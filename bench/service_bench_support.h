#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/service/app_service.h"

// What the service benchmarks share: a service without a window, and a
// setup step that ends the run with its error.
namespace tessel::bench {

class NoWindowFacilities final : public WindowFacilities {
  public:
    std::string selectDirectory() override { return {}; }
    bool toggleFullscreen() override { return false; }
};

inline void check(const Error& error, const char* what) {
    if (error) {
        std::fprintf(stderr, "%s: %s\n", what, error->c_str());
        std::exit(1);
    }
}

}  // namespace tessel::bench
