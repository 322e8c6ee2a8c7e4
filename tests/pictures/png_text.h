/*
 * Walks the chunks of a PNG so that tests can check a picture's size, keys and completeness. After
 * the signature it steps from chunk to chunk and stops at one that is cut short.
 */
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace tessel::testing {

// The tEXt chunks of a PNG file, read byte for byte without any image
// library, and whether the file ends with its IEND chunk.
struct PngText {
    bool valid = false;
    bool complete = false;
    int width = 0;
    int height = 0;
    std::map<std::string, std::string> text;
};

// A missing file reads as no bytes, so it fails the signature check and comes back with valid
// false.
inline PngText readPngText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    PngText png;
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return png;
    png.valid = true;
    size_t at = 8;
    auto u32 = [&](size_t offset) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return ntohl(value);
    };
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 is the smallest.
    // The 13 data bytes of IHDR take `at` from 8 to 33.
    while (at + 12 <= bytes.size()) {
        const uint32_t length = u32(at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) break;
        const std::string data = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            png.width = static_cast<int>(u32(at + 8));
            png.height = static_cast<int>(u32(at + 12));
        } else if (type == "tEXt") {
            const size_t nul = data.find('\0');
            png.text[data.substr(0, nul)] = data.substr(nul + 1);
        } else if (type == "IEND") {
            png.complete = true;
        }
        at += 12 + length;
    }
    return png;
}

}  // namespace tessel::testing
