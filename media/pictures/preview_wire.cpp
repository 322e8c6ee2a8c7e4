/*
 * Carries a preview sheet across a process boundary as one text line followed by raw RGB bytes,
 * and rebuilds it on the other side. Encoding writes the size, count and length; decoding checks
 * each of them against what it can work out itself before it copies a pixel. The moments are
 * recomputed from the length, so both sides must share the same previewMoments.
 */
#include "media/pictures/preview_wire.h"

#include <glib.h>

#include <cmath>
#include <cstdio>

#include "media/pictures/preview_moments.h"

namespace tessel {

namespace {

constexpr size_t kMaxHeaderSize = 256;

Result<PreviewTiles> refused(const char* why) { return Result<PreviewTiles>::fail(why); }

}  // namespace

// The cast comes first, so the whole product is computed in size_t rather than int.
size_t maxTilesAnswerSize() {
    return kMaxHeaderSize + static_cast<size_t>(kMostPreviewMoments) * kPreviewTileWidth *
                                kMostPreviewTileHeight * 3;
}

std::string encodeTilesAnswer(const Result<PreviewTiles>& tiles) {
    if (!tiles) {
        // The cut keeps the line under kMaxHeaderSize: 6 bytes of prefix, at most 200 of text and
        // the newline make 207.
        std::string text = tiles.error->substr(0, 200);
        for (char& c : text) {
            // A newline inside the text would end the header early, and the decoder takes an error
            // only when nothing follows its line.
            if (c == '\n') c = ' ';
        }
        return "error " + text + "\n";
    }
    char seconds[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_dtostr(seconds, sizeof seconds, tiles.value.durationSeconds);
    return "tiles " + std::to_string(tiles.value.tileWidth) + " " +
           std::to_string(tiles.value.tileHeight) + " " + std::to_string(tiles.value.times.size()) +
           " " + seconds + "\n" + tiles.value.pixels;
}

Result<PreviewTiles> decodeTilesAnswer(std::string_view answer) {
    const size_t lineEnd = answer.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd >= kMaxHeaderSize) {
        return refused("the picture maker gave no answer");
    }
    const std::string header(answer.substr(0, lineEnd));
    const std::string_view pixels = answer.substr(lineEnd + 1);
    if (header.rfind("error ", 0) == 0 && pixels.empty()) {
        return Result<PreviewTiles>::fail(header.substr(6));
    }
    int width = 0;
    int height = 0;
    int count = 0;
    char secondsText[40] = {};
    char rest = 0;
    // The trailing %c catches anything after the seconds: a fifth conversion makes the result 5,
    // not 4.
    if (std::sscanf(header.c_str(), "tiles %d %d %d %39s%c", &width, &height, &count, secondsText,
                    &rest) != 4) {
        return refused("the picture maker gave no answer");
    }
    char* end = nullptr;
    const double seconds = g_ascii_strtod(secondsText, &end);
    if (end == secondsText || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > 1e9) {
        return refused("the picture maker gave a wrong length");
    }
    PreviewTiles tiles;
    tiles.durationSeconds = seconds;
    tiles.times = previewMoments(seconds);
    // The range checks run before the multiplication, so no negative number reaches the size_t
    // product.
    if (width != kPreviewTileWidth || height < 1 || height > kMostPreviewTileHeight ||
        count != static_cast<int>(tiles.times.size()) ||
        pixels.size() != static_cast<size_t>(count) * width * height * 3) {
        return refused("the picture maker gave a wrong size");
    }
    tiles.tileWidth = width;
    tiles.tileHeight = height;
    tiles.pixels.assign(pixels);
    return Result<PreviewTiles>::ok(std::move(tiles));
}

}  // namespace tessel
