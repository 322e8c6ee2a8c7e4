/*
 * Passes its arguments to vfprintf, adding no newline of its own, then flushes.
 */
#include "media/print_line.h"

#include <cstdarg>

namespace tessel {

void printLine(std::FILE* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

}  // namespace tessel
