#pragma once

#include <string>
#include <vector>

namespace tessel {

// What a drop onto the window amounts to. Only one local folder is taken:
// it becomes the proposed clip folder.
struct DropVerdict {
    enum class Kind { Folder, NotFolder, Several, NotLocal, NameNotUtf8 };
    Kind kind = Kind::NotFolder;
    std::string folder;  // the folder's absolute path, for Kind::Folder
};

// Judges the items of a text/uri-list drop. Several items are refused before
// anything else; an address that is not a local file, and a local path that
// is not an existing folder (a symbolic link to one counts), are refused too.
// So is a folder whose path is not UTF-8: the page and the settings file
// hold text, and could only carry another name than the one dropped.
DropVerdict judgeDroppedUris(const std::vector<std::string>& uris);

// The lines of a text/uri-list body: comments and blank lines dropped.
std::vector<std::string> parseUriList(const std::string& text);

// The event datum the page gets: {"folder": PATH} or {"problem": "not-folder"
// | "several" | "not-local" | "name-not-utf8"}.
std::string dropProblemName(DropVerdict::Kind kind);

}  // namespace tessel
