#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "store/library.h"
#include "store/records.h"

namespace tessel {

// What the library remembers of playing: a log of counted plays and, per
// clip, where it was left and how often it was played. Both tables sit
// beside the five and are made with IF NOT EXISTS, so an older build opens
// a file that has them.
const std::vector<TableStatement>& playHistoryTableStatements();

// Runs their statements after the five's (createTables); returns the failing
// table's name and the error, or nothing.
Error createPlayHistoryTables(Library& library, std::string* failedTable = nullptr);

// Where a clip was left, in whole seconds, with the length the player knew.
// A position of 0 means none is saved.
struct PlayPosition {
    int64_t position = 0;
    int64_t length = 0;
};

template <>
struct RecordFields<PlayPosition> {
    static constexpr std::tuple list{
        Field{"position", &PlayPosition::position},
        Field{"length", &PlayPosition::length},
    };
};

// One clip's memory as the page shows it. last_played is 0 for a clip never
// counted as played.
struct PlayMemory {
    int64_t video_id = 0;
    int64_t position = 0;
    int64_t length = 0;
    int64_t play_count = 0;
    int64_t last_played = 0;
};

template <>
struct RecordFields<PlayMemory> {
    static constexpr std::tuple list{
        Field{"video_id", &PlayMemory::video_id},
        Field{"position", &PlayMemory::position},
        Field{"length", &PlayMemory::length},
        Field{"play_count", &PlayMemory::play_count},
        Field{"last_played", &PlayMemory::last_played},
    };
};

// A position of 0 or less forgets the saved one (the clip starts over).
Error savePlayPosition(Library& library, int64_t videoId, int64_t position, int64_t length);

Result<PlayPosition> getPlayPosition(Library& library, int64_t videoId);

// Logs one play, adds it to the clip's count and stamps last_played_time,
// in one transaction.
Error countPlay(Library& library, int64_t videoId, int64_t secondsWatched);

// Every clip with something remembered; absent when none has.
Result<OptionalList<PlayMemory>> getPlayMemory(Library& library);

// Forgets every position, count and play date.
Error clearPlayHistory(Library& library);

}  // namespace tessel
