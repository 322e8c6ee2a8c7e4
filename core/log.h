#pragma once

#include <string>

namespace tessel {

// Start-up notes and fatal start-up failures: one line on standard error,
// behind the local date and time ("2024/03/01 09:15:02 ").
void logLine(const std::string& message);

// Writes the line, then ends the process with exit status 1.
[[noreturn]] void fatal(const std::string& message);

}  // namespace tessel
