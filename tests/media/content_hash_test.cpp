// A file's content hash covers exactly the bytes it should hold: small files
// (taken in one read) and large ones alike, and a file that holds more or
// fewer bytes than expected is refused rather than hashed as it is.
#include "media/duplicates/content_hash.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;

std::string sha256Of(const std::string& bytes) {
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text(hex);
    g_free(hex);
    return text;
}

std::string patterned(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

struct HashCase {
    const char* name;
    size_t size;
    int64_t expectedSize;  // what the caller believes the file holds
    bool hashed;
};

class ContentHashTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(ContentHashTest, HashesExactlyTheExpectedBytes) {
    const HashCase& c = GetParam();
    TempDir dir;
    const std::string bytes = patterned(c.size);
    testing::writeFile(dir / "clip.mp4", bytes);
    auto hash = hashFileContent(dir / "clip.mp4", c.expectedSize);
    if (c.hashed) {
        ASSERT_FALSE(hash.error) << *hash.error;
        EXPECT_EQ(hash.value, sha256Of(bytes));
    } else {
        ASSERT_TRUE(hash.error);
        EXPECT_EQ(*hash.error, "the file changed while it was read");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ContentHashTest,
    ::testing::Values(HashCase{"one_byte", 1, 1, true}, HashCase{"small", 5000, 5000, true},
                      HashCase{"just_under_a_read", (1 << 20) - 1, (1 << 20) - 1, true},
                      HashCase{"exactly_a_read", 1 << 20, 1 << 20, true},
                      HashCase{"several_reads", 3 * (1 << 20) + 17, 3 * (1 << 20) + 17, true},
                      HashCase{"small_grew", 5001, 5000, false},
                      HashCase{"small_shrank", 4999, 5000, false},
                      HashCase{"large_grew", 2 * (1 << 20) + 1, 2 * (1 << 20), false},
                      HashCase{"large_shrank", 2 * (1 << 20) - 1, 2 * (1 << 20), false}),
    [](const ::testing::TestParamInfo<HashCase>& info) { return info.param.name; });

TEST(ContentHash, AMissingFileSaysWhy) {
    TempDir dir;
    auto hash = hashFileContent(dir / "gone.mp4", 10);
    ASSERT_TRUE(hash.error);
    EXPECT_EQ(*hash.error, "No such file or directory");
}

}  // namespace
}  // namespace tessel
