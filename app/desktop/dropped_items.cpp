/*
 * Sorts a drop's addresses into a verdict, splits a text/uri-list body into addresses and names a
 * refusal for the page. The checks run from cheap to costly: count, scheme, host, then the disk.
 * The first one that fails decides the verdict.
 */
#include "app/desktop/dropped_items.h"

#include <gio/gio.h>

#include <sstream>

namespace tessel {

DropVerdict judgeDroppedUris(const std::vector<std::string>& uris) {
    using Kind = DropVerdict::Kind;
    if (uris.size() > 1) return {Kind::Several, {}};
    if (uris.empty()) return {Kind::NotFolder, {}};
    // Only file: addresses name a local file; GIO would also map some remote
    // schemes through FUSE, which is not what a dropped folder means here.
    gchar* scheme = g_uri_parse_scheme(uris.front().c_str());
    bool local = scheme && g_ascii_strcasecmp(scheme, "file") == 0;
    g_free(scheme);
    if (!local) return {Kind::NotLocal, {}};
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uris.front().c_str(), &host, nullptr);
    // file://otherhost/... names a file on another machine.
    bool thisMachine = !host || g_ascii_strcasecmp(host, "localhost") == 0 ||
                       g_ascii_strcasecmp(host, g_get_host_name()) == 0;
    g_free(host);
    if (!path || !thisMachine) {
        g_free(path);
        return {Kind::NotLocal, {}};
    }
    DropVerdict verdict{Kind::NotFolder, {}};
    // The test follows symbolic links and is false for a path that does not exist. The verdict
    // holds its own copy of the path, so path can be freed below.
    if (g_file_test(path, G_FILE_TEST_IS_DIR))
        verdict = g_utf8_validate(path, -1, nullptr) ? DropVerdict{Kind::Folder, path}
                                                     : DropVerdict{Kind::NameNotUtf8, {}};
    g_free(path);
    return verdict;
}

std::vector<std::string> parseUriList(const std::string& text) {
    std::vector<std::string> uris;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline cuts only at LF, so the CR of a CR LF line end would otherwise become part of
        // the address.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        uris.push_back(line);
    }
    return uris;
}

std::string dropProblemName(DropVerdict::Kind kind) {
    switch (kind) {
        case DropVerdict::Kind::Several:
            return "several";
        case DropVerdict::Kind::NotLocal:
            return "not-local";
        case DropVerdict::Kind::NameNotUtf8:
            return "name-not-utf8";
        default:
            return "not-folder";
    }
}

}  // namespace tessel
