#pragma once

#include <string>

namespace tessel {

// The MIME type of a file: from its name's extension by the system's MIME
// table, or, when the table is unsure, sniffed from the first 512 bytes read
// from `fd` (without moving its offset).
std::string contentTypeFor(const std::string& fileName, int fd);

}  // namespace tessel
