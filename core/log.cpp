/*
 * Prefixes a message with the local time and writes it to standard error in one call.
 */
#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tessel {

void logLine(const std::string& message) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + " " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void fatal(const std::string& message) {
    logLine(message);
    std::fflush(stdout);
    // _Exit runs no atexit handlers or static destructors, so stdout is flushed by hand first.
    std::_Exit(1);
}

}  // namespace tessel
