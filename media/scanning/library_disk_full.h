#pragma once

#include <cstdio>
#include <string>

namespace tessel {

// A library whose disk is full, told once and not once per clip: the
// scanner notes each scan's outcome here, and each change is one line on
// `out`. The page hears the event "library-disk-full": {"full": true} after
// every scan that met it (a page loaded later learns it too), then
// {"full": false} once a whole scan has written all it had to.

// Whether a write failed for want of room (SQLite's SQLITE_FULL).
bool isDiskFullError(const std::string& error);

// Whether the last scan that wrote met a full disk (process-wide).
bool libraryDiskIsFull();

// A descriptor that becomes readable when the disk is found full, for a
// watch that waits in poll; reading it takes the news.
int libraryDiskFullSignal();

void noteLibraryDiskFull(std::FILE* out);
void noteLibraryDiskRoom(std::FILE* out);

}  // namespace tessel
