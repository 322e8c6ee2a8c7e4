#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessel {

struct ByteRange {
    uint64_t start = 0;
    uint64_t length = 0;
    bool operator==(const ByteRange&) const = default;
};

// What a "Range" header asks of a file of a given size.
struct RangeRequest {
    enum class Kind {
        WholeFile,      // no usable range: answer with the whole file
        Ranges,         // answer with `ranges` (one: 206, several: multipart)
        Unsatisfiable,  // malformed, or no range overlaps the file: 416
    };
    Kind kind = Kind::WholeFile;
    std::vector<ByteRange> ranges;
};

// Parses "bytes=a-b, c-, -n" against a file of `size` bytes. Ranges that
// begin beyond the end are dropped; ends beyond the end are cut to it. When
// the ranges add up to more than the file, the whole file is cheaper to send.
RangeRequest parseByteRanges(std::string_view header, uint64_t size);

}  // namespace tessel
