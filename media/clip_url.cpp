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

}  // namespace

std::string escapePathSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(segment.size());
    for (char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        if (staysUnescaped(byte)) {
            escaped.push_back(c);
        } else {
            escaped.push_back('%');
            escaped.push_back(kHex[byte >> 4]);
            escaped.push_back(kHex[byte & 0x0F]);
        }
    }
    return escaped;
}

std::string buildClipUrl(int port, std::string_view filePath) {
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/video/";
    size_t start = 0;
    while (true) {
        const size_t slash = filePath.find('/', start);
        url += escapePathSegment(filePath.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        url.push_back('/');
        start = slash + 1;
    }
    return url;
}

}  // namespace tessel
