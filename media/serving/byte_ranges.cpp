/*
 * Turns a "bytes=" range header and a file size into offset and length pairs, in the order asked.
 * A malformed element makes the whole header unsatisfiable, while a well-formed one that reaches
 * no byte is merely dropped. What remains decides the answer: the ranges, the whole file or
 * unsatisfiable.
 */
#include "media/serving/byte_ranges.h"

#include <charconv>
#include <optional>

namespace tessel {

namespace {

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Only plain decimal digits: no sign, no spaces. A number too large for 64
// bits lies past the end of any file, so it reads as the largest value.
std::optional<uint64_t> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checked before overflow, because from_chars runs past all digits even when the value does
    // not fit: a long number with trailing letters is still malformed.
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return UINT64_MAX;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

RangeRequest parseByteRanges(std::string_view header, uint64_t size) {
    RangeRequest unsatisfiable{RangeRequest::Kind::Unsatisfiable, {}};
    constexpr std::string_view kUnit = "bytes=";
    if (header.substr(0, kUnit.size()) != kUnit) return unsatisfiable;
    header.remove_prefix(kUnit.size());

    std::vector<ByteRange> ranges;
    bool droppedAny = false;
    while (true) {
        const size_t comma = header.find(',');
        const std::string_view spec = trimSpaces(header.substr(0, comma));
        // Empty elements, as in "0-1,,5-6", are skipped.
        if (!spec.empty()) {
            const size_t dash = spec.find('-');
            if (dash == std::string_view::npos) return unsatisfiable;
            const std::string_view first = trimSpaces(spec.substr(0, dash));
            const std::string_view last = trimSpaces(spec.substr(dash + 1));
            if (first.empty()) {
                // A suffix: the last n bytes.
                const auto suffix = parseDecimal(last);
                if (!suffix) return unsatisfiable;
                if (*suffix == 0 || size == 0) {
                    droppedAny = true;
                } else {
                    // For 1000 bytes, "-300" gives offset 700, length 300; "-5000" gives all 1000.
                    const uint64_t length = std::min(*suffix, size);
                    ranges.push_back({size - length, length});
                }
            } else {
                const auto start = parseDecimal(first);
                if (!start) return unsatisfiable;
                // An empty file has no last byte, and size - 1 would wrap; the check on the start
                // below then drops the range.
                uint64_t end = size == 0 ? 0 : size - 1;
                if (!last.empty()) {
                    const auto parsedEnd = parseDecimal(last);
                    if (!parsedEnd || *parsedEnd < *start) return unsatisfiable;
                    end = std::min(end, *parsedEnd);
                }
                if (*start >= size) {
                    droppedAny = true;
                } else {
                    // Here the end is at least the start, so nothing wraps: "900-4999" of 1000
                    // bytes ends at 999, length 100.
                    ranges.push_back({*start, end - *start + 1});
                }
            }
        }
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    if (ranges.empty()) {
        // "2000-" of 1000 bytes was dropped and is unsatisfiable; a list of bare commas asked for
        // nothing and gets the whole file.
        return droppedAny ? unsatisfiable : RangeRequest{RangeRequest::Kind::WholeFile, {}};
    }
    uint64_t total = 0;
    for (const auto& range : ranges) {
        total += range.length;
        // Overlaps count twice: "0-599,400-999" of 1000 bytes adds up to 1200, so the whole file
        // is answered instead.
        if (total > size) return RangeRequest{RangeRequest::Kind::WholeFile, {}};
    }
    return RangeRequest{RangeRequest::Kind::Ranges, std::move(ranges)};
}

}  // namespace tessel
