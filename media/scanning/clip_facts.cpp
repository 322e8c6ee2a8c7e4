/*
 * Compares each playable clip's recorded size and modification time with what stat reports now,
 * and reads the file itself only where they differ. The clips are first gathered into a vector; a
 * loop then writes through the one ScanStatements object, whose writes are flushed when due and
 * once more at the end.
 */
#include "media/scanning/clip_facts.h"

#include <sys/stat.h>

#include <vector>

#include "media/clean_path.h"
#include "media/scanning/clip_file_facts.h"
#include "store/clip_fingerprints.h"
#include "store/scan_statements.h"

namespace tessel {

void recordClipFacts(const std::string& folder, Library& library,
                     const std::vector<std::string>& parts, const std::atomic<bool>* stop) {
    if (folder.empty()) return;
    const std::string root = cleanPath(folder);
    ScanStatements statements(library);
    Library::Connection* connection = statements.connection();
    if (!connection) return;
    // Read to the end before anything is written on the same connection.
    std::vector<ClipOnRecord> clips;
    const auto take = [&clips](const ClipOnRecord& clip) { clips.push_back(clip); };
    if (parts.empty()) eachPlayableClipOnRecord(*connection, nullptr, take);
    for (const std::string& part : parts) eachPlayableClipOnRecord(*connection, &part, take);
    const auto ignoreFailure = [](const std::string&) {};
    for (const ClipOnRecord& clip : clips) {
        // Leaves the loop instead of returning, so the final flush still runs for what was
        // recorded so far.
        if (stop && stop->load()) break;
        const std::string path = root + "/" + clip.filePath;
        struct stat info {};
        // A file that is gone or not regular keeps its record as it is.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const auto size = static_cast<int64_t>(info.st_size);
        const auto modifiedAt = static_cast<int64_t>(info.st_mtim.tv_sec);
        const auto nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
        if (clip.fileSize == size && clip.modifiedAt == modifiedAt) {
            // A fingerprint of an older build lacks only the nanoseconds.
            if (!clip.modifiedNs) {
                statements.recordFingerprintNanoseconds(clip.videoId, modifiedAt, nanoseconds,
                                                        ignoreFailure);
                statements.flushIfDue();
                continue;
            }
            // Catches a rewrite of equal size within one second: 100.2 s and 100.7 s share
            // modifiedAt 100 and differ only here.
            if (*clip.modifiedNs == nanoseconds) continue;
        }
        const auto facts = readClipFileFacts(path);
        if (!facts) continue;
        // Size and time were taken before the read, so a file that changes during it normally no
        // longer matches its record and is read again by the next pass.
        statements.recordFingerprint(clip.videoId, size, {modifiedAt, nanoseconds},
                                     facts.value.edgeHash, ignoreFailure);
        if (facts.value.lengthSeconds) {
            statements.recordDuration(clip.videoId, *facts.value.lengthSeconds, ignoreFailure);
        }
        statements.flushIfDue();
    }
    statements.flush();
}

}  // namespace tessel
