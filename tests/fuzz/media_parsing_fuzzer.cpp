// Feeds arbitrary bytes to the clip server's request parsing: the Range
// header, the percent-decoding of a clip name and path cleaning, and checks
// the promises each makes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "media/clean_path.h"
#include "media/percent_decode.h"
#include "media/serving/byte_ranges.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkRanges(std::string_view header, uint64_t size) {
    const tessel::RangeRequest parsed = tessel::parseByteRanges(header, size);
    if (parsed.kind != tessel::RangeRequest::Kind::Ranges) {
        require(parsed.ranges.empty());
        return;
    }
    uint64_t total = 0;
    for (const auto& range : parsed.ranges) {
        require(range.length > 0);
        require(range.start < size);
        require(range.length <= size - range.start);
        total += range.length;
    }
    require(total <= size);
}

void checkPath(std::string_view text) {
    const auto decoded = tessel::decodePercentEscapes(text);
    if (decoded) require(decoded->size() <= text.size());
    const std::string input = decoded ? *decoded : std::string(text);

    const std::string cleaned = tessel::cleanPath(input);
    require(!cleaned.empty());
    require(tessel::cleanPath(cleaned) == cleaned);
    require(cleaned.find("//") == std::string::npos);
    require(cleaned == "/" || cleaned.back() != '/');

    // A name joined under a folder never cleans to a path outside it unless
    // it climbs with "..": the containment check relies on this.
    const std::string joined = tessel::cleanPath("/folder/" + input);
    const bool inside = joined == "/folder" || joined.rfind("/folder/", 0) == 0;
    if (!inside) require(input.find("..") != std::string::npos);

    const std::string request = tessel::cleanRequestPath(input);
    require(!request.empty() && request.front() == '/');
    require(tessel::cleanRequestPath(request) == request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t fileSize = 0;
    std::memcpy(&fileSize, data, sizeof fileSize);
    // Keep sizes in a range where every branch is reachable.
    if (data[0] & 1) fileSize %= 100000;
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    checkRanges(text, fileSize);
    checkPath(text);
    return 0;
}
