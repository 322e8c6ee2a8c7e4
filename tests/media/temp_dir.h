#pragma once

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace tessel::testing {

// Everything written to a FILE* so far.
inline std::string readAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

}  // namespace tessel::testing
