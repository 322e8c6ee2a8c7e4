/*
 * Identifies a clip file by a hash of its two ends and works out its length from the container
 * header, without decoding the media. Both public functions open the file once and share the
 * descriptor and the size taken at that moment; reads are positioned, so no file offset is carried
 * between steps. The first bytes choose one of three parsers, which give back seconds or nothing.
 * A failure to open or hash fails the whole call, while a header that cannot be understood merely
 * leaves the length empty.
 */
#include "media/scanning/clip_file_facts.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/unique_fd.h"

namespace tessel {
namespace {

// The hash of a file longer than this depends on the value, so another one would no longer match
// hashes already on record.
constexpr int64_t kEdgeBytes = 64 * 1024;
// A header that needs more steps than this to find its length is not read.
constexpr int kMostBoxes = 4096;

struct OpenClip {
    UniqueFd fd;
    int64_t size = 0;
};

Result<OpenClip> openClip(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return Result<OpenClip>::fail(path + ": " + std::strerror(errno));
    struct stat info {};
    // Asking the open descriptor, not the path, ties the size to the very file that is read, even
    // if the path is renamed or replaced meanwhile.
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Result<OpenClip>::fail(path + ": not a regular file");
    }
    return Result<OpenClip>::ok({std::move(fd), static_cast<int64_t>(info.st_size)});
}

// Reads exactly `length` bytes at `offset`, or fails.
bool readAt(int fd, int64_t offset, void* buffer, size_t length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        // One pread may deliver less than asked, so the loop goes on from what is done. A result
        // of 0 is the end of the file and counts as failure, as when the file was cut short after
        // its size was taken.
        const ssize_t n = pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The count may be 0 to 8; 0 gives the value 0. The bytes 00 00 03 E8 give 3 * 256 + 232 = 1000.
uint64_t bigEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

uint32_t littleEndian32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

Result<std::string> hashEdges(const OpenClip& clip) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
        g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    // A 100 KiB file is read at 0 and at 36 KiB, 64 KiB at a time, so the middle 28 KiB enter the
    // hash twice. A 10 KiB file is hashed whole two times over, and an empty one hashes no bytes.
    // That is harmless, as the same content still gives the same hash.
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min(clip.size, kEdgeBytes)));
    const int64_t tailStart = std::max<int64_t>(0, clip.size - kEdgeBytes);
    for (const int64_t offset : {int64_t{0}, tailStart}) {
        if (!readAt(clip.fd.get(), offset, buffer.data(), buffer.size())) {
            return Result<std::string>::fail("cannot read the clip file");
        }
        g_checksum_update(checksum.get(), buffer.data(), static_cast<gssize>(buffer.size()));
    }
    return Result<std::string>::ok(g_checksum_get_string(checksum.get()));
}

// --- MP4: the movie header box inside the movie box -------------------------

struct Box {
    char type[4];
    int64_t start;
    int64_t headerSize;
    int64_t size;
};

// Reads the header of the box at `offset` inside a parent ending at `end`: four bytes of size,
// then four of type. The size counts the header itself.
std::optional<Box> readBox(int fd, int64_t offset, int64_t end) {
    unsigned char header[16];
    if (end - offset < 8 || !readAt(fd, offset, header, 8)) return std::nullopt;
    Box box{{}, offset, 8, static_cast<int64_t>(bigEndian(header, 4))};
    std::memcpy(box.type, header + 4, 4);
    // A size of 1 says that the real size follows as a 64-bit number, and 0 that the box runs to
    // the end of its parent.
    if (box.size == 1) {
        if (end - offset < 16 || !readAt(fd, offset + 8, header + 8, 8)) return std::nullopt;
        box.headerSize = 16;
        box.size = static_cast<int64_t>(bigEndian(header + 8, 8));
    } else if (box.size == 0) {
        box.size = end - offset;
    }
    // A box must hold its own header and fit its parent. This also catches 64-bit sizes that
    // turned negative in the cast, and it guarantees that findBox moves forward by at least 8
    // bytes a step.
    if (box.size < box.headerSize || box.size > end - offset) return std::nullopt;
    return box;
}

// Looks among siblings and does not descend; to search inside a box, the caller passes the range
// of that box's content.
std::optional<Box> findBox(int fd, int64_t from, int64_t end, const char* type) {
    for (int step = 0; step < kMostBoxes && from < end; ++step) {
        const auto box = readBox(fd, from, end);
        if (!box) return std::nullopt;
        if (std::memcmp(box->type, type, 4) == 0) return box;
        from += box->size;
    }
    return std::nullopt;
}

std::optional<double> mp4Seconds(const OpenClip& clip) {
    const int fd = clip.fd.get();
    const auto movie = findBox(fd, 0, clip.size, "moov");
    if (!movie) return std::nullopt;
    const auto header =
        findBox(fd, movie->start + movie->headerSize, movie->start + movie->size, "mvhd");
    if (!header) return std::nullopt;
    unsigned char body[32];
    // The version 0 layout needs 20 bytes and version 1 needs 32. Up to 32 are read at once, so
    // the version 1 branch has to check the size again before it uses the later bytes.
    if (header->size - header->headerSize < 20 ||
        !readAt(fd, header->start + header->headerSize, body,
                static_cast<size_t>(std::min<int64_t>(32, header->size - header->headerSize)))) {
        return std::nullopt;
    }
    uint64_t timescale, duration;
    // Version 1 has 64-bit creation and modification times, which push the timescale from byte 12
    // to byte 20 and widen the duration to 8 bytes. A duration of all one bits means that it is
    // unknown.
    if (body[0] == 1) {
        if (header->size - header->headerSize < 32) return std::nullopt;
        timescale = bigEndian(body + 20, 4);
        duration = bigEndian(body + 24, 8);
        if (duration == UINT64_MAX) return std::nullopt;
    } else {
        timescale = bigEndian(body + 12, 4);
        duration = bigEndian(body + 16, 4);
        if (duration == UINT32_MAX) return std::nullopt;
    }
    if (timescale == 0) return std::nullopt;
    // The duration counts units of 1/timescale second: 90500 at a timescale of 1000 is 90.5
    // seconds.
    return static_cast<double>(duration) / static_cast<double>(timescale);
}

// --- Matroska and WebM: the segment's info element --------------------------

constexpr uint64_t kEbmlHeader = 0x1A45DFA3;
constexpr uint64_t kSegment = 0x18538067;
constexpr uint64_t kInfo = 0x1549A966;
constexpr uint64_t kCluster = 0x1F43B675;
constexpr uint64_t kTimestampScale = 0x2AD7B1;
constexpr uint64_t kDuration = 0x4489;

struct Element {
    uint64_t id;
    int64_t dataStart;
    std::optional<int64_t> dataSize;  // none when the size is unknown
};

// A variable-length number: its length is told by the first byte's leading
// zeros. An id keeps its marker bit, a size does not.
std::optional<std::pair<uint64_t, int>> readNumber(int fd, int64_t offset, bool keepMarker,
                                                   bool& allOnes) {
    unsigned char bytes[8];
    if (!readAt(fd, offset, bytes, 1) || bytes[0] == 0) return std::nullopt;
    // The first byte 0x44 is 01000100 in binary, so the number is two bytes long. The loop ends
    // because a first byte of 0 was refused above.
    int length = 1;
    while (!(bytes[0] & (0x80 >> (length - 1)))) ++length;
    if (length > 1 && !readAt(fd, offset + 1, bytes + 1, static_cast<size_t>(length - 1))) {
        return std::nullopt;
    }
    // With the marker cut off, the size bytes 40 05 give 5. The size byte FF leaves 7F, all ones,
    // which is how an unknown size is written.
    uint64_t value = keepMarker ? bytes[0] : bytes[0] & (0xFF >> length);
    allOnes = value == (0xFFu >> length);
    for (int i = 1; i < length; ++i) {
        value = value << 8 | bytes[i];
        allOnes = allOnes && bytes[i] == 0xFF;
    }
    return std::pair{value, length};
}

std::optional<Element> readElement(int fd, int64_t offset) {
    bool ignored = false, unknownSize = false;
    const auto id = readNumber(fd, offset, true, ignored);
    // Matroska ids are at most four bytes long, so a longer one means that this is not an element.
    if (!id || id->second > 4) return std::nullopt;
    const auto size = readNumber(fd, offset + id->second, false, unknownSize);
    if (!size) return std::nullopt;
    Element element{id->first, offset + id->second + size->second, std::nullopt};
    if (!unknownSize) element.dataSize = static_cast<int64_t>(size->first);
    return element;
}

std::optional<double> matroskaSeconds(const OpenClip& clip) {
    const int fd = clip.fd.get();
    const auto header = readElement(fd, 0);
    if (!header || header->id != kEbmlHeader || !header->dataSize) return std::nullopt;
    const auto segment = readElement(fd, header->dataStart + *header->dataSize);
    if (!segment || segment->id != kSegment) return std::nullopt;
    const int64_t segmentEnd =
        segment->dataSize ? segment->dataStart + *segment->dataSize : clip.size;
    int64_t offset = segment->dataStart;
    for (int step = 0; step < kMostBoxes && offset < segmentEnd; ++step) {
        const auto element = readElement(fd, offset);
        // Without a size there is no way to step over an element. The first cluster starts the
        // media data, so the search gives up there and does not walk through the whole file.
        if (!element || !element->dataSize || element->id == kCluster) return std::nullopt;
        const int64_t end = element->dataStart + *element->dataSize;
        if (element->id == kInfo) {
            // The scale is in nanoseconds per tick and defaults to one millisecond. It may come
            // after the duration, so the two are multiplied once the whole info element has been
            // read.
            uint64_t scale = 1000000;
            std::optional<double> duration;
            for (int64_t at = element->dataStart; at < end;) {
                const auto field = readElement(fd, at);
                if (!field || !field->dataSize) return std::nullopt;
                at = field->dataStart + *field->dataSize;
                if (field->id != kTimestampScale && field->id != kDuration) continue;
                const auto count = static_cast<int>(*field->dataSize);
                unsigned char bytes[8];
                if (count > 8 || !readAt(fd, field->dataStart, bytes, static_cast<size_t>(count))) {
                    return std::nullopt;
                }
                if (field->id == kTimestampScale) {
                    scale = bigEndian(bytes, count);
                } else if (count == 4) {
                    // The bytes are put into an integer first and then copied bit by bit into the
                    // float, which makes the result independent of the machine's byte order.
                    const auto raw = static_cast<uint32_t>(bigEndian(bytes, 4));
                    float value;
                    std::memcpy(&value, &raw, 4);
                    duration = value;
                } else if (count == 8) {
                    const uint64_t raw = bigEndian(bytes, 8);
                    double value;
                    std::memcpy(&value, &raw, 8);
                    duration = value;
                }
            }
            if (!duration) return std::nullopt;
            return *duration * static_cast<double>(scale) / 1e9;
        }
        offset = end;
    }
    return std::nullopt;
}

// --- AVI: the main header right after the header list's name ----------------

std::optional<double> aviSeconds(const OpenClip& clip) {
    // 32 bytes of list and chunk headers and the 56-byte main header make 88. The fixed offsets
    // hold because the names at 8, 12, 20 and 24 are checked first.
    unsigned char head[88];
    if (clip.size < 88 || !readAt(clip.fd.get(), 0, head, sizeof head)) return std::nullopt;
    if (std::memcmp(head + 8, "AVI ", 4) != 0 || std::memcmp(head + 12, "LIST", 4) != 0 ||
        std::memcmp(head + 20, "hdrl", 4) != 0 || std::memcmp(head + 24, "avih", 4) != 0) {
        return std::nullopt;
    }
    const uint32_t microsecondsPerFrame = littleEndian32(head + 32);
    const uint32_t frames = littleEndian32(head + 48);
    // 250 frames of 40000 microseconds make 10 seconds. The product is taken in double, as it
    // could overflow 32 bits.
    return static_cast<double>(frames) * microsecondsPerFrame / 1e6;
}

std::optional<int64_t> lengthSeconds(const OpenClip& clip) {
    unsigned char magic[12];
    if (clip.size < 12 || !readAt(clip.fd.get(), 0, magic, sizeof magic)) return std::nullopt;
    std::optional<double> seconds;
    if (bigEndian(magic, 4) == kEbmlHeader) {
        seconds = matroskaSeconds(clip);
    } else if (std::memcmp(magic, "RIFF", 4) == 0) {
        seconds = aviSeconds(clip);
    } else {
        // MP4 has no single leading signature to test here, so whatever is neither Matroska nor
        // RIFF is tried as MP4 and yields nothing if it has no movie box.
        seconds = mp4Seconds(clip);
    }
    // A stored float may be NaN or infinite, and llround has no defined result for values it
    // cannot represent. What passes is rounded to the nearest second, halves up: 90.5 becomes 91.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 1e9) return std::nullopt;
    return std::llround(*seconds);
}

}  // namespace

Result<ClipFileFacts> readClipFileFacts(const std::string& path) {
    auto clip = openClip(path);
    if (!clip) return Result<ClipFileFacts>::fail(*clip.error);
    auto hash = hashEdges(clip.value);
    if (!hash) return Result<ClipFileFacts>::fail(*hash.error);
    return Result<ClipFileFacts>::ok({std::move(hash.value), lengthSeconds(clip.value)});
}

Result<std::string> readEdgeHash(const std::string& path) {
    auto clip = openClip(path);
    if (!clip) return Result<std::string>::fail(*clip.error);
    return hashEdges(clip.value);
}

}  // namespace tessel
