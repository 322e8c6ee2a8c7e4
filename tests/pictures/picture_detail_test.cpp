// A clip's picture shows what the clip shows: a nearly uniform frame at a
// tenth of the clip (a black intro, a long fade) gives way to one further in.
#include "media/pictures/picture_detail.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/pictures/frame_grabber.h"
#include "tests/pictures/picture_fixture.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::makeClip;
using testing::TempDir;

GObjectPtr<GdkPixbuf> filled(int width, int height, guint32 rgba) {
    GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    gdk_pixbuf_fill(picture.get(), rgba);
    return picture;
}

TEST(PictureDetail, UniformPicturesHaveNoneAndContrastMuch) {
    EXPECT_NEAR(lumaVariance(filled(40, 30, 0x000000ff).get()), 0, 1e-6);
    EXPECT_NEAR(lumaVariance(filled(40, 30, 0x808080ff).get()), 0, 1e-6);
    // Left half black, right half white: the variance of {0, 255} halves.
    GObjectPtr<GdkPixbuf> halves = filled(40, 30, 0x000000ff);
    GObjectPtr<GdkPixbuf> white = filled(20, 30, 0xffffffff);
    gdk_pixbuf_copy_area(white.get(), 0, 0, 20, 30, halves.get(), 20, 0);
    EXPECT_NEAR(lumaVariance(halves.get()), 127.5 * 127.5, 1);
}

// The share of pixels whose colour is clearly not grey.
double colourfulShare(GdkPixbuf* picture) {
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    int colourful = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const guchar* p = pixels + row * stride + column * 3;
            colourful += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 48;
        }
    }
    return static_cast<double>(colourful) / (width * height);
}

class ClipPictureDetail : public ::testing::Test {
  protected:
    std::string pathOf(const std::string& name) const { return dir / name; }
    TempDir dir;
};

TEST_F(ClipPictureDetail, BlackIntroGivesWayToThePictureBehindIt) {
    // Black for the first 30 %: the frames at 10 % and 25 % are black.
    makeClip(pathOf("intro.mp4"),
             "color=c=black:s=320x240:d=3:r=25,format=yuv420p[a];testsrc=s=320x240:d=7:r=25,"
             "format=yuv420p[b];[a][b]concat=n=2:v=1:a=0");
    auto frame = grabClipFrame(pathOf("intro.mp4"), 128);
    ASSERT_TRUE(frame) << *frame.error;
    EXPECT_GT(lumaVariance(frame.value.picture.get()), 10 * kNearlyUniformVariance);
    EXPECT_GT(colourfulShare(frame.value.picture.get()), 0.3);
    EXPECT_NEAR(*frame.value.durationSeconds, 10.0, 0.1);
}

TEST_F(ClipPictureDetail, ClipWithAPictureAtATenthKeepsThatFrame) {
    // Colour for the first 20 %, grey from there on: a frame taken further
    // in would have no colour.
    makeClip(pathOf("normal.mp4"),
             "testsrc=s=320x240:d=2:r=25,format=yuv420p[a];testsrc=s=320x240:d=8:r=25,hue=s=0,"
             "format=yuv420p[b];[a][b]concat=n=2:v=1:a=0");
    auto frame = grabClipFrame(pathOf("normal.mp4"), 128);
    ASSERT_TRUE(frame) << *frame.error;
    EXPECT_GT(colourfulShare(frame.value.picture.get()), 0.3);
}

TEST_F(ClipPictureDetail, ClipBlackThroughoutStillHasItsPicture) {
    makeClip(pathOf("black.mp4"), "color=c=black:s=320x240:d=4:r=25");
    auto frame = grabClipFrame(pathOf("black.mp4"), 128);
    ASSERT_TRUE(frame) << *frame.error;
    EXPECT_LT(lumaVariance(frame.value.picture.get()), kNearlyUniformVariance);
    EXPECT_EQ(gdk_pixbuf_get_width(frame.value.picture.get()), 128);
}

}  // namespace
}  // namespace tessel
