#pragma once

#include <cstdio>

namespace tessel {

// Writes one line of a background task's progress or failure, formatted as
// by printf, and flushes it at once so that it shows up while the task runs.
__attribute__((format(printf, 2, 3))) void printLine(std::FILE* out, const char* format, ...);

}  // namespace tessel
