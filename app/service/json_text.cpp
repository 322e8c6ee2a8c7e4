/*
 * Writes clip records as JSON by appending to one string. videoListJson lays out the array and
 * calls appendVideoJson for each record, which walks the field list and pairs each prepared key
 * with its value. The appendValue overloads choose the number or string form by the field's type.
 * Strings go through appendString, which copies plain runs whole and asks sequenceAt about bytes
 * from 0x80 up.
 */
#include "app/service/json_text.h"

#include <array>
#include <charconv>

namespace tessel {

namespace {

// At `pos` starts either a whole valid UTF-8 sequence (valid, its length) or
// an invalid one; then `length` is its longest valid beginning (at least one
// byte), which is replaced by one U+FFFD.
struct Sequence {
    size_t length;
    bool valid;
};

// Takes the length from the lead byte, then checks each byte after it; pos must be below
// text.size(). For E2 82 41 the lead asks for three bytes, 82 fits and 41 does not, so the result
// is {2, false}: two bytes become one U+FFFD, and 41 is then read as a plain letter.
Sequence sequenceAt(const std::string& text, size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be an overlong form; ED followed by more than 9F would
        // be a surrogate (U+D800 to U+DFFF).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 followed by less than 90 would be overlong; F4 followed by more than 8F would lie
        // beyond U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (size_t i = 1; i < length; ++i) {
        // The text ends inside the sequence. Since i is at least 1 here, the caller's position
        // still moves forward.
        if (pos + i >= text.size()) return {i, false};
        const auto next = static_cast<unsigned char>(text[pos + i]);
        const bool fits = i == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
        if (!fits) return {i, false};
    }
    return {length, true};
}

// 0x7F counts as plain, since JSON does not require it to be escaped.
bool needsCare(unsigned char byte) { return byte >= 0x80 || byte < 0x20 || byte == '"' || byte == '\\'; }

void appendString(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (size_t pos = 0; pos < text.size();) {
        // Plain bytes go over as one run.
        size_t runEnd = pos;
        while (runEnd < text.size() && !needsCare(static_cast<unsigned char>(text[runEnd]))) ++runEnd;
        if (runEnd > pos) {
            out.append(text, pos, runEnd - pos);
            pos = runEnd;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            const Sequence sequence = sequenceAt(text, pos);
            if (sequence.valid) {
                out.append(text, pos, sequence.length);
            } else {
                out += "\xEF\xBF\xBD";
            }
            pos += sequence.length;
            continue;
        }
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0x0F]);
                } else {
                    out.push_back(static_cast<char>(byte));
                }
        }
        ++pos;
    }
    out.push_back('"');
}

void appendInt(std::string& out, int64_t value) {
    // An int64_t needs at most 20 characters with its sign, so to_chars cannot run out of room and
    // ec is not checked.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

void appendValue(std::string& out, int64_t value) { appendInt(out, value); }
void appendValue(std::string& out, const std::string& value) { appendString(out, value); }

}  // namespace

void appendVideoJson(std::string& out, const Video& video) {
    // Each field's key with what comes before it ("{\"id\":", ",\"title\":"...),
    // made once from the record's field list.
    static const auto keys = [] {
        // The names go into the keys unescaped, so a field name must not hold a quote or a
        // backslash.
        constexpr auto names = fieldNames<Video>();
        std::array<std::string, names.size()> texts;
        for (size_t i = 0; i < names.size(); ++i) {
            texts[i] = (i == 0 ? "{\"" : ",\"") + std::string(names[i]) + "\":";
        }
        return texts;
    }();
    // Keys and values are matched by position alone: fieldNames and forEachField must give the
    // fields in the same order.
    size_t index = 0;
    forEachField(video, [&](std::string_view, const auto& value) {
        out += keys[index++];
        appendValue(out, value);
    });
    out.push_back('}');
}

std::string videoListJson(const OptionalList<Video>& videos) {
    if (!videos) return "null";
    std::string out;
    // An estimate of 200 bytes per clip to save regrowth; longer records only make the string
    // grow.
    out.reserve(videos->size() * 200);
    out.push_back('[');
    bool first = true;
    for (const Video& video : *videos) {
        if (!first) out.push_back(',');
        first = false;
        appendVideoJson(out, video);
    }
    out.push_back(']');
    return out;
}

}  // namespace tessel
