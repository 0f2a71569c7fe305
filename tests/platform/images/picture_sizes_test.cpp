// HIMETRIC arithmetic (platform/himetric.h) and what the picture readers
// work out from a picture's size (platform/images/picture_sizes.h).
#include "platform/images/picture_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/himetric.h"
#include "platform/images/formats/wmf.h"
#include "tests/support/hostile_files.h"

namespace mirelight::platform {
namespace {

// Every resolution from 1 to 2540 dots per inch is tried, with pixel counts stepping by 1 up to
// 299 and then by 97; each count turned into HIMETRIC and back must come out unchanged.
TEST(HimetricRounding, RasterSizesComeBackExactlyAtEveryResolution) {
  for (std::int32_t dpi = 1; dpi <= 2540; ++dpi) {
    for (std::int32_t pixels = 1; pixels <= 32767; pixels += (pixels < 300 ? 1 : 97)) {
      const std::int32_t himetric = HimetricFromPixels(pixels, dpi);
      ASSERT_EQ(PixelsFromHimetric(himetric, dpi), pixels) << pixels << " px at " << dpi;
    }
    // The stride of 97 from 300 passes over 32767, so the largest count is tried on its own at
    // each resolution.
    ASSERT_EQ(PixelsFromHimetric(HimetricFromPixels(32767, dpi), dpi), 32767);
  }
}

TEST(HimetricRounding, ConversionTruncates) {
  struct Case {
    std::int32_t himetric, dpi, pixels;
  };
  // Each case shows truncation: 27 at 96 dpi is 27 * 96 / 2540 = 1.02, giving 1, while 26 gives
  // 0.98, giving 0, and -2540 gives exactly -96.
  const Case cases[] = {
      {2540, 96, 96},   {2539, 96, 95},   {27, 96, 1},    {26, 96, 0},          {0, 96, 0},
      {-2540, 96, -96}, {2540, 120, 120}, {1270, 72, 36}, {INT32_MAX, 5080, 0},  // too large to fit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelsFromHimetric(c.himetric, c.dpi), c.pixels) << c.himetric << " at " << c.dpi;
  }
}

TEST(PictureSizes, ARasterIsItsPixelSizeAtTheResolutionOfEachAxis) {
  const NaturalSize natural = RasterNaturalSize(37, 23, 96, 72);
  EXPECT_EQ(natural.width, 979);   // 37 * 2540 / 96 = 978.96, rounded up
  EXPECT_EQ(natural.height, 812);  // 23 * 2540 / 72 = 811.39
  EXPECT_EQ(PixelsFromHimetric(natural.width, 96), 37);
  EXPECT_EQ(PixelsFromHimetric(natural.height, 72), 23);
  // A zero width on one axis and a zero resolution on the other make both sides of the natural
  // size 0.
  const NaturalSize none = RasterNaturalSize(0, 23, 96, 0);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

TEST(PictureSizes, AMetafileIsCheckedOnTheCanvasOfItsNaturalSize) {
  const testing::Bytes wmf = testing::Wmf(200, 100, {testing::WmfRectangle(16, 16)});
  const auto allowed = [&wmf](NaturalSize natural, std::int32_t x_dpi, std::int32_t y_dpi) {
    return MetafileDrawingAllowedAtNaturalSize(CheckWmf(wmf.data(), wmf.size()).work, wmf.size(),
                                               natural, x_dpi, y_dpi);
  };
  // The largest canvas allowed, 4096 x 4096 pixels, at 96 dots per inch.
  const NaturalSize largest = RasterNaturalSize(4096, 4096, 96, 96);
  EXPECT_TRUE(allowed(largest, 96, 96));
  // The same HIMETRIC height read at 192 dpi is 8192 pixels, twice the largest canvas allowed.
  EXPECT_FALSE(allowed(largest, 96, 192));
  // One row past the largest canvas is refused.
  EXPECT_FALSE(allowed({largest.width, HimetricFromPixels(4097, 96)}, 96, 96));
  // Pixels beyond 32 bits are counted as they are, not as 0.
  EXPECT_FALSE(allowed({INT32_MAX, INT32_MAX}, 5080, 5080));
  EXPECT_TRUE(allowed({0, 0}, 96, 96));  // nothing is drawn
}

// Only a 24-bit bitmap with storage and a nonzero width and height is accepted as a target.
TEST(PictureSizes, PicturesAreDrawnInto24BitBitmapsOnly) {
  EXPECT_TRUE(PictureTargetAllowed(*NewBitmap(4, 3, 24)));
  EXPECT_FALSE(PictureTargetAllowed(*NewBitmap(4, 3, 32)));
  EXPECT_FALSE(PictureTargetAllowed(*NewBitmap(4, 3, 8)));
  // Built by hand with no pixel storage, so only its missing bits can cause the refusal.
  Bitmap no_storage;
  no_storage.width = 4;
  no_storage.height = 3;
  no_storage.bits_per_pixel = 24;
  EXPECT_FALSE(PictureTargetAllowed(no_storage));
  for (const auto& [width, height] : {std::pair{0, 3}, std::pair{4, 0}}) {
    std::unique_ptr<Bitmap> empty = NewBitmap(4, 3, 24);
    empty->width = width;
    empty->height = height;
    EXPECT_FALSE(PictureTargetAllowed(*empty)) << width << " x " << height;
  }
}

}  // namespace
}  // namespace mirelight::platform
