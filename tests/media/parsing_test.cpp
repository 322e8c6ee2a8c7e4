/*
 * Checks the text parsers for paths, percent escapes, byte ranges, HTTP dates and clip names
 * against tables of inputs and literal results. The loops use EXPECT and print the input, so one
 * failing row does not hide those after it. The tests share no state and need no files.
 */
#include <gtest/gtest.h>

#include "media/clean_path.h"
#include "media/percent_decode.h"
#include "media/scanning/clip_name.h"
#include "media/serving/byte_ranges.h"
#include "media/serving/http_date.h"

namespace tessel {
namespace {

TEST(CleanPath, LexicalCleaning) {
    // A parent step at the root is dropped, so /../../x gives /x, but a relative path keeps what
    // it cannot cancel: in a/../../x the first step removes a and the second stays, giving ../x.
    const std::pair<std::string, std::string> cases[] = {
        {"", "."},           {"/", "/"},           {"//a//b//", "/a/b"}, {"a/./b/.", "a/b"},
        {"/a/b/../c", "/a/c"}, {"/../../x", "/x"},  {"../../x", "../../x"}, {"a/../../x", "../x"},
        {"a/..", "."},       {"./", "."},          {"/clips/../secret", "/secret"},
        {"..a/b..", "..a/b.."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cleanPath(in), out) << in;

    // Request paths keep a trailing slash, as /a/./b/ becomes /a/b/, but a final dot leaves none.
    const std::pair<std::string, std::string> requestCases[] = {
        {"/video/", "/video/"}, {"/video//a", "/video/a"}, {"/video/../x", "/x"},
        {"/a/./b/", "/a/b/"},   {"/..", "/"},              {"/video/.", "/video"},
    };
    for (const auto& [in, out] : requestCases) EXPECT_EQ(cleanRequestPath(in), out) << in;
}

TEST(PercentDecode, DecodesOrRefuses) {
    // One bad escape refuses the whole text: ok% gives nothing, not ok. A plus sign stays a plus.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a%20b", "a b"},       {"%E8%a7%86", "\xE8\xA7\x86"}, {"x+y", "x+y"},
        {"..%2F", "../"},       {"%00", std::string(1, '\0')}, {"%", std::nullopt},
        {"%2", std::nullopt},   {"%g0", std::nullopt},         {"ok%", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decodePercentEscapes(in), out) << in;
}

TEST(ByteRanges, ParsesAgainstTheFileSize) {
    using Kind = RangeRequest::Kind;
    struct Case {
        std::string header;
        uint64_t size;
        Kind kind;
        std::vector<ByteRange> ranges;
    };
    // A ByteRange is a start and a length, so 2-4 becomes {2, 3} and the suffix -3 of 10 bytes
    // becomes {7, 3}. Ends past the file are cut: 8-100 leaves 2 bytes. A range starting at the
    // end is dropped if another one fits, and alone is unsatisfiable.
    const Case cases[] = {
        {"bytes=0-", 10, Kind::Ranges, {{0, 10}}},
        {"bytes=2-4", 10, Kind::Ranges, {{2, 3}}},
        {"bytes=-3", 10, Kind::Ranges, {{7, 3}}},
        {"bytes=-30", 10, Kind::Ranges, {{0, 10}}},
        {"bytes=8-100", 10, Kind::Ranges, {{8, 2}}},
        {"bytes= 0-1 , 5-6,", 10, Kind::Ranges, {{0, 2}, {5, 2}}},
        {"bytes=10-, 0-0", 10, Kind::Ranges, {{0, 1}}},
        {"bytes=10-", 10, Kind::Unsatisfiable, {}},
        {"bytes=-0", 10, Kind::Unsatisfiable, {}},
        {"bytes=0-", 0, Kind::Unsatisfiable, {}},
        {"bytes=5-4", 10, Kind::Unsatisfiable, {}},
        {"bytes=-", 10, Kind::Unsatisfiable, {}},
        {"bytes=a-b", 10, Kind::Unsatisfiable, {}},
        {"bytes=+1-2", 10, Kind::Unsatisfiable, {}},
        {"bytes=99999999999999999999-", 10, Kind::Unsatisfiable, {}},
        {"items=0-1", 10, Kind::Unsatisfiable, {}},
        {"bytes=", 10, Kind::WholeFile, {}},
        // More bytes asked than the file holds: the whole file is sent once.
        {"bytes=0-9,0-9", 10, Kind::WholeFile, {}},
    };
    for (const auto& c : cases) {
        const RangeRequest parsed = parseByteRanges(c.header, c.size);
        EXPECT_EQ(parsed.kind, c.kind) << c.header;
        EXPECT_EQ(parsed.ranges, c.ranges) << c.header;
    }
}

TEST(HttpDate, FormatsAndParsesTheThreeForms) {
    EXPECT_EQ(formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    // The second form has a two-digit year, and the third pads the day with a space.
    for (const auto* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        EXPECT_EQ(parseHttpDate(text), std::optional<std::time_t>(784111777)) << text;
    }
    for (const auto* text : {"", "yesterday", "Sun, 06 Foo 1994 08:49:37 GMT",
                             "Sun, 06 Nov 1994 08:49:37 GMT trailing", "Sun, 06 Nov 1994 25:00:00 GMT"}) {
        EXPECT_EQ(parseHttpDate(text), std::nullopt) << text;
    }
}

TEST(ClipName, ExtensionRule) {
    struct Case {
        std::string name;
        bool isClip;
        std::string title;
    };
    // A bare .webm is a clip with an empty title, and an invalid UTF-8 byte passes into the title
    // unchanged.
    const Case cases[] = {
        {"Clip.MP4", true, "Clip"},    {"a.b.mkv", true, "a.b"},     {"x.WebM", true, "x"},
        {".webm", true, ""},           {"y.AVI", true, "y"},         {"k.M\u212AV", true, "k"},
        {"clip.mp4.txt", false, ""},   {"clip.mpeg", false, ""},     {"mp4", false, ""},
        {"clip.mp", false, ""},        {"bad\xff.MP4", true, "bad\xff"},
        {"clip.mp4 ", false, ""},      {"clip.\xff", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasClipExtension(c.name), c.isClip) << c.name;
        if (c.isClip) {
            EXPECT_EQ(clipTitle(c.name), c.title) << c.name;
        }
    }
}

}  // namespace
}  // namespace tessel
