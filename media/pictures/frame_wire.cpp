/*
 * Turns a grabbed frame or its error into one byte string and back, so that it can cross a pipe
 * between two processes. The header line ends at the first newline, and whatever follows is packed
 * RGB whose size must match the header exactly. The encoder relies on its input being sound, while
 * the decoder checks each field before it allocates or copies anything.
 */
#include "media/pictures/frame_wire.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tessel {

namespace {

// Shared by both directions: an error line is at most 6 + 200 + 1 = 207 bytes, so it fits.
constexpr size_t kMaxHeaderSize = 256;

// The whole of `text` as a decimal count in [1, limit].
std::optional<int> parseSide(const std::string& text, int limit) {
    // Six digits at most keep the value at or below 999999, so the sum below cannot overflow an
    // int.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > limit) return std::nullopt;
    return value;
}

}  // namespace

// For maxEdge 256 this is 256 + 256 * 256 * 3 = 196864 bytes.
size_t maxFrameAnswerSize(int maxEdge) {
    return kMaxHeaderSize + static_cast<size_t>(maxEdge) * maxEdge * 3;
}

std::string encodeFrameAnswer(const Result<ClipFrame>& frame) {
    if (!frame) {
        std::string text = frame.error->substr(0, 200);
        // A newline inside the text would end the header early, and the rest would count as
        // pixels.
        for (char& c : text) {
            if (c == '\n') c = ' ';
        }
        return "error " + text + "\n";
    }
    // A successful result must hold a picture, as it is read here without a null check.
    GdkPixbuf* picture = frame.value.picture.get();
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    std::string seconds = "-";
    if (frame.value.durationSeconds && std::isfinite(*frame.value.durationSeconds)) {
        // Written with a decimal point in every locale, to match g_ascii_strtod in the decoder.
        char text[G_ASCII_DTOSTR_BUF_SIZE];
        seconds = g_ascii_dtostr(text, sizeof text, *frame.value.durationSeconds);
    }
    std::string answer =
        "frame " + std::to_string(width) + " " + std::to_string(height) + " " + seconds + "\n";
    answer.reserve(answer.size() + static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        const guchar* from = pixels + static_cast<size_t>(row) * stride;
        // Steps by the picture's own channel count but writes three bytes, so an alpha channel is
        // left out.
        for (int column = 0; column < width; ++column, from += channels) {
            answer.append(reinterpret_cast<const char*>(from), 3);
        }
    }
    return answer;
}

Result<ClipFrame> decodeFrameAnswer(std::string_view answer, int maxEdge) {
    const size_t lineEnd = answer.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd >= kMaxHeaderSize) {
        return Result<ClipFrame>::fail("the picture maker gave no answer");
    }
    const std::string header(answer.substr(0, lineEnd));
    const std::string_view pixels = answer.substr(lineEnd + 1);
    if (header.rfind("error ", 0) == 0 && pixels.empty()) {
        return Result<ClipFrame>::fail(header.substr(6));
    }
    // Each buffer is one byte longer than its width in the sscanf format, which leaves room for
    // the closing zero.
    char widthText[8] = {};
    char heightText[8] = {};
    char secondsText[40] = {};
    if (std::sscanf(header.c_str(), "frame %7s %7s %39s", widthText, heightText, secondsText) !=
        3) {
        return Result<ClipFrame>::fail("the picture maker gave no answer");
    }
    const auto width = parseSide(widthText, maxEdge);
    const auto height = parseSide(heightText, maxEdge);
    if (!width || !height) return Result<ClipFrame>::fail("the picture maker gave a wrong size");
    // A 256x144 picture needs exactly 110592 bytes. The row copies at the end rely on this check
    // to stay inside the answer.
    if (pixels.size() != static_cast<size_t>(*width) * *height * 3) {
        return Result<ClipFrame>::fail("the picture maker gave a wrong size");
    }
    ClipFrame frame;
    if (std::strcmp(secondsText, "-") != 0) {
        char* end = nullptr;
        const double seconds = g_ascii_strtod(secondsText, &end);
        // Refuses an empty or partly read number, infinities, NaN, negatives and anything above
        // 1e9 seconds.
        if (end == secondsText || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
            seconds > 1e9) {
            return Result<ClipFrame>::fail("the picture maker gave a wrong length");
        }
        frame.durationSeconds = seconds;
    }
    frame.picture.reset(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, *width, *height));
    if (!frame.picture) return Result<ClipFrame>::fail("cannot allocate a picture");
    guchar* target = gdk_pixbuf_get_pixels(frame.picture.get());
    const int stride = gdk_pixbuf_get_rowstride(frame.picture.get());
    for (int row = 0; row < *height; ++row) {
        std::memcpy(target + static_cast<size_t>(row) * stride,
                    pixels.data() + static_cast<size_t>(row) * *width * 3,
                    static_cast<size_t>(*width) * 3);
    }
    return Result<ClipFrame>::ok(std::move(frame));
}

}  // namespace tessel
