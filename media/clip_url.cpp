#include "media/clip_url.h"

namespace tessel {

namespace {

bool staysUnescaped(unsigned char byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9')) {
        return true;
    }
    switch (byte) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '$':
        case '&':
        case '+':
        case ':':
        case '=':
        case '@':
            return true;
        default:
            return false;
    }
}

void appendEscaped(std::string& out, char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    if (staysUnescaped(byte)) {
        out.push_back(c);
    } else {
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
}

}  // namespace

std::string escapePathSegment(std::string_view segment) {
    std::string escaped;
    escaped.reserve(segment.size());
    for (char c : segment) appendEscaped(escaped, c);
    return escaped;
}

std::string buildClipUrl(int port, std::string_view filePath) {
    // Made for every clip of a list: one string, its room taken up front.
    std::string url;
    url.reserve(32 + filePath.size() + filePath.size() / 2);
    url += "http://127.0.0.1:";
    url += std::to_string(port);
    url += "/video/";
    appendEscapedPath(url, filePath);
    return url;
}

void appendEscapedPath(std::string& out, std::string_view filePath) {
    // A part never holds a slash, so escaping byte by byte escapes each part
    // on its own and leaves the slashes as they are.
    for (char c : filePath) {
        if (c == '/')
            out.push_back('/');
        else
            appendEscaped(out, c);
    }
}

ClipUrlBuilder clipUrlBuilder(int port) {
    return [port](std::string_view filePath) { return buildClipUrl(port, filePath); };
}

}  // namespace tessel
