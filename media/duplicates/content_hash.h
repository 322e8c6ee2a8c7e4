#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

namespace tessel {

// The SHA-256 (hex) of a file's whole content, read front to back in large
// pieces. Fails when the file cannot be read, or when it does not hold
// `expectedSize` bytes (it changed since it was looked at).
Result<std::string> hashFileContent(const std::string& path, int64_t expectedSize);

}  // namespace tessel
