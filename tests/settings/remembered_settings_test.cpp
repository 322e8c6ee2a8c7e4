// The window's place as the settings file keeps it: what reads back, what is
// ignored, and that the keys keep to the file's rules.
#include <gtest/gtest.h>

#include <string>

#include "core/remembered_settings.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// An empty optional means the reader must report nothing at all for that value, which differs from
// zero: one row below expects x and y of 0.
struct PlacementCase {
    const char* file;
    std::optional<long long> width;
    std::optional<long long> height;
    std::optional<long long> x;  // x and y come together or not at all
    std::optional<long long> y;
    bool maximized;
};

class WindowPlacementFile : public ::testing::TestWithParam<PlacementCase> {};

// Odd values under "window" must not make the load fail. They are dropped later, when
// readWindowPlacement picks out what it can use.
TEST_P(WindowPlacementFile, ReadsWhatIsUsableAndLeavesTheFileAlone) {
    const PlacementCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "config.yaml";
    writeFile(file, c.file);
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
    const WindowPlacement placement = readWindowPlacement(config);
    EXPECT_EQ(placement.width, c.width);
    EXPECT_EQ(placement.height, c.height);
    EXPECT_EQ(placement.position.has_value(), c.x.has_value());
    // Guards the dereferences. When only one side has a position, the check above has already
    // recorded the failure.
    if (placement.position && c.x) {
        EXPECT_EQ(placement.position->x, *c.x);
        EXPECT_EQ(placement.position->y, *c.y);
    }
    EXPECT_EQ(placement.maximized, c.maximized);
    // Reading must not tidy the file: the last row has capitalised keys, which have to stay as
    // typed.
    EXPECT_EQ(readFile(file), c.file);
}

// Width and height stand or fall together, as do x and y: 99 beside a good 600 gives neither, and
// y 99999 discards x 10. The groups are independent, so a quoted "yes" for maximized leaves the
// position 0, 0 usable. Quoted numbers and fractions are not taken as sizes, and 1 is not taken as
// true.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlacementFile,
    ::testing::Values(
        PlacementCase{"language: en\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    height: 600\n    maximized: true\n    width: 800\n    x: -20\n    y: 40\n",
                      800, 600, -20, 40, true},
        PlacementCase{"window:\n    height: 600\n    width: 99\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    height: 40000\n    width: 800\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    height: \"600\"\n    width: 800\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    height: 600.5\n    width: 800\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    width: 800\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    x: 10\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    x: 10\n    y: 99999\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    maximized: \"yes\"\n    x: 0\n    y: 0\n", {}, {}, 0, 0, false},
        PlacementCase{"window:\n    maximized: 1\n", {}, {}, {}, {}, false},
        PlacementCase{"window: big\n", {}, {}, {}, {}, false},
        PlacementCase{"window:\n    - 800\n    - 600\n", {}, {}, {}, {}, false},
        PlacementCase{"Window:\n    Height: 300\n    Width: 400\n", 400, 300, {}, {}, false}));

// The YAML writer pads a value after a key shorter than the indentation to
// the next indentation column ("x:  5").
TEST(WindowPlacementSave, WritesItsKeysInOrderBesideTheOthers) {
    TempDir dir;
    const std::string file = dir / "config.yaml";
    // The old y is not a number, so it shows whether a save without a position really leaves x and
    // y alone.
    writeFile(file, "language: ja\ntheme: dark\nwindow:\n    x: 5\n    y: big\n");
    Config config;
    ASSERT_EQ(config.load(file).failure, Config::LoadFailure::None);
    // Position stays empty for the first save, so only height, maximized and width are written;
    // "big" survives with nothing but its padding changed.
    WindowPlacement placement;
    placement.width = 1280;
    placement.height = 720;
    ASSERT_EQ(saveWindowPlacement(config, placement), std::nullopt);
    EXPECT_EQ(readFile(file),
              "language: ja\ntheme: dark\nwindow:\n    height: 720\n    maximized: false\n"
              "    width: 1280\n    x:  5\n    y:  big\n");
    // Saving again through the same Config now replaces both coordinates, including the unusable
    // "big".
    placement.position = WindowPoint{-8, 30};
    placement.maximized = true;
    ASSERT_EQ(saveWindowPlacement(config, placement), std::nullopt);
    EXPECT_EQ(readFile(file),
              "language: ja\ntheme: dark\nwindow:\n    height: 720\n    maximized: true\n"
              "    width: 1280\n    x:  -8\n    y:  30\n");

    // A fresh Config has only the file to go by, so these values cannot come from the record held
    // by the first one.
    Config again;
    ASSERT_EQ(again.load(file).failure, Config::LoadFailure::None);
    const WindowPlacement read = readWindowPlacement(again);
    EXPECT_EQ(read.width, 1280);
    EXPECT_EQ(read.height, 720);
    ASSERT_TRUE(read.position);
    EXPECT_EQ(read.position->x, -8);
    EXPECT_EQ(read.position->y, 30);
    EXPECT_TRUE(read.maximized);
}

}  // namespace
}  // namespace tessel
