#pragma once

#include <string>

namespace tessel {

// What the library file at start-up is, found without writing to it.
struct LibraryCondition {
    enum class Kind {
        Usable,    // missing, empty, or a library that passes quick_check
        Unusable,  // cannot be opened or read as a database: start-up ends
        Foreign,   // an SQLite file of another program: left as it is
        Damaged,   // opens, but quick_check finds damage
    };
    Kind kind = Kind::Usable;
    // What was found, in the words of the system or of SQLite:
    // "file is not a database", "Permission denied", quick_check's first line.
    std::string detail;
};

// Looks at the file: is it there, a file, readable, an SQLite database by its
// header ("SQLite format 3\0"), one whose tables are a library's (a `videos`
// table with `file_path`, or no tables yet), and does quick_check pass. A
// library that lacks some of its tables is usable: they are made as usual.
LibraryCondition checkLibraryFile(const std::string& path);

}  // namespace tessel
