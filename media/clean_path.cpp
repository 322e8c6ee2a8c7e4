/*
 * Cleans paths purely as text, one element at a time from left to right, without looking at the
 * file system. The request variant roots its input first and afterwards puts back the trailing
 * slash that cleaning drops.
 */
#include "media/clean_path.h"

namespace tessel {

std::string cleanPath(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = path.front() == '/';
    const size_t n = path.size();
    std::string out;
    out.reserve(n);
    size_t r = 0;
    // out[0, dotdot) is the part that ".." may not back up into: the root
    // "/" or a leading run of ".." elements of a relative path.
    size_t dotdot = 0;
    if (rooted) {
        out.push_back('/');
        r = dotdot = 1;
    }
    while (r < n) {
        if (path[r] == '/') {
            ++r;
        } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
            ++r;
        } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
            // Reading path[r + 1] in this test is in range: a lone "." at the end took the branch
            // before.
            r += 2;
            if (out.size() > dotdot) {
                // For "/a/b" with dotdot 1, w stops at 2 and "/a" remains; for "/a" it stops at 1,
                // so the root slash survives.
                size_t w = out.size() - 1;
                while (w > dotdot && out[w] != '/') --w;
                out.resize(w);
            } else if (!rooted) {
                if (!out.empty()) out.push_back('/');
                out += "..";
                dotdot = out.size();
            }
        } else {
            if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
            for (; r < n && path[r] != '/'; ++r) out.push_back(path[r]);
        }
    }
    if (out.empty()) return ".";
    return out;
}

std::string cleanRequestPath(std::string_view path) {
    if (path.empty()) return "/";
    std::string rooted = path.front() == '/' ? std::string(path) : "/" + std::string(path);
    std::string cleaned = cleanPath(rooted);
    if (rooted.back() == '/' && cleaned != "/") cleaned.push_back('/');
    return cleaned;
}

}  // namespace tessel
