/*
 * Checks how a clip's relative path becomes a loopback URL. A table of whole paths covers
 * buildClipUrl, where each "/" stays a separator and the text between is escaped; a sweep over all
 * 256 byte values then pins down escapePathSegment.
 */
#include "media/clip_url.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel {
namespace {

struct UrlCase {
    int port;
    std::string filePath;
    std::string url;
};

// Escaping works on bytes, not characters: 视 is three bytes in UTF-8 and becomes %E8%A7%86, and
// bytes that are not valid UTF-8 are escaped the same way.
TEST(ClipUrl, BuildsTheLoopbackUrlWithEachSegmentEscaped) {
    const UrlCase cases[] = {
        {19790, "Summer/clip 01.mp4", "http://127.0.0.1:19790/video/Summer/clip%2001.mp4"},
        {19790, "a#b,c.mkv", "http://127.0.0.1:19790/video/a%23b%2Cc.mkv"},
        {8080, "视频.mp4", "http://127.0.0.1:8080/video/%E8%A7%86%E9%A2%91.mp4"},
        {1, "x+y=z.webm", "http://127.0.0.1:1/video/x+y=z.webm"},
        {19790, "a b/c#1.mp4", "http://127.0.0.1:19790/video/a%20b/c%231.mp4"},
        // Empty parts stay empty, so the number of "/" is unchanged.
        {19790, "", "http://127.0.0.1:19790/video/"},
        {19790, "a//b/", "http://127.0.0.1:19790/video/a//b/"},
        {19790, "/x.mp4", "http://127.0.0.1:19790/video//x.mp4"},
        {65535, "..\\%.avi", "http://127.0.0.1:65535/video/..%5C%25.avi"},
        {19790, std::string("bad\xff\x01.mp4"), "http://127.0.0.1:19790/video/bad%FF%01.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildClipUrl(c.port, c.filePath), c.url) << c.filePath;
    }
}

TEST(ClipUrl, SegmentRuleKeepsExactlySeventyTwoBytes) {
    const std::string kept =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~$&+:=@";
    ASSERT_EQ(kept.size(), 72u);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
        const std::string in(1, static_cast<char>(byte));
        // "/" is not among the kept bytes, so within a single segment it becomes %2F.
        const bool stays = kept.find(static_cast<char>(byte)) != std::string::npos;
        // The high four bits give the first digit and the low four the second: a comma, 0x2C,
        // becomes %2C.
        const std::string expected =
            stays ? in : std::string{'%', kHex[byte >> 4], kHex[byte & 15]};
        EXPECT_EQ(escapePathSegment(in), expected) << "byte " << byte;
    }
}

}  // namespace
}  // namespace tessel
