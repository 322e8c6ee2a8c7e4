/*
 * Trims Unicode white space from both ends of a UTF-8 string in one forward pass. The trimmer
 * decodes one character at a time and remembers where the first non-space starts and the last one
 * ends; undecodable bytes count as non-space.
 */
#include "store/names.h"

#include <cstdint>

namespace tessel {

namespace {

bool isUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence at `pos`; returns its length and sets `c`, or
// returns 1 with c = U+FFFD for a byte that starts no valid sequence.
size_t decodeAt(std::string_view text, size_t pos, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        c = 0xFFFD;
        return 1;
    }
    // A sequence cut off by the end of the text counts as one invalid byte, which also keeps the
    // loop below in bounds.
    if (pos + length > text.size()) {
        c = 0xFFFD;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            c = 0xFFFD;
            return 1;
        }
        // Each following byte adds six bits: E3 80 80 starts with 3, becomes 0xC0, then 0x3000, a
        // space of length 3.
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 0x80), surrogates and values past the
    // Unicode range.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        c = 0xFFFD;
        return 1;
    }
    c = value;
    return length;
}

}  // namespace

std::string trimUnicodeSpace(std::string_view text) {
    // begin at text.size() means no non-space was seen yet. For " a b " begin becomes 1 and end 4,
    // so the inner space stays.
    size_t begin = text.size();
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = decodeAt(text, pos, c);
        if (!isUnicodeSpace(c)) {
            if (begin == text.size()) begin = pos;
            end = pos + length;
        }
        pos += length;
    }
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

}  // namespace tessel
