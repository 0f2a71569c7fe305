/*
 * Tests ResizeImage on an empty store: the bitmap at a number is replaced by one of the new size
 * with the same depth, using a cubic filter at 32 bits, an area average at 24 bits and nearest
 * palette entries at palette depths. Refused sizes and empty numbers leave the store as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/image_store.h"
#include "tests/support/image_store_fixture.h"

namespace mirelight::platform {
namespace {

using ResizeImageTest = testing::EmptyImageStore;

TEST_F(ResizeImageTest, ReplacesTheImageKeepingDepthAndNumber) {
  // 32 bits: the cubic filter, on the image's words as stored.
  ASSERT_NE(CreateImage(1, 2, 1, 32), nullptr);
  const Pixel in[2] = {0x000000, 0xFFFFFF};
  SetImagePixels(in, 1);
  ASSERT_TRUE(ResizeImage(1, 4, 1));
  EXPECT_EQ(ImageWidth(1), 4);
  EXPECT_EQ(ImageHeight(1), 1);
  EXPECT_EQ(ImageDepth(1), 32);
  Pixel out[4];
  GetImagePixels(1, out);
  // Two words stretched to four: the ends keep their values and the inner two lie between them,
  // with every channel alike.
  EXPECT_EQ(std::vector<Pixel>(out, out + 4),
            (std::vector<Pixel>{0x000000, 0x3F3F3F, 0xC0C0C0, 0xFFFFFF}));

  // 24 bits: the area average, and the picture stays upright.
  ASSERT_NE(CreateImage(1, 2, 4, 24), nullptr);
  // Top row first, two pixels a row. Halving both sides averages each 2 x 2 block: (10+10+20+20)/4
  // = 15 and (200+200+100+100)/4 = 150, all in the blue channel.
  const Pixel tall[8] = {10, 10, 20, 20, 200, 200, 100, 100};
  SetImagePixels(tall, 1);
  ASSERT_TRUE(ResizeImage(1, 1, 2));
  EXPECT_EQ(ImageWidth(1), 1);
  EXPECT_EQ(ImageHeight(1), 2);
  EXPECT_EQ(ImageDepth(1), 24);
  // Rows of 24-bit bitmaps end in zero padding.
  const Bitmap& resized = *ImageBitmap(1);
  // Width 1 gives 3 pixel bytes a row, and every byte from there up to the stride must be zero.
  for (int y = 0; y < resized.height; ++y) {
    for (int i = 3 * resized.width; i < resized.stride; ++i) {
      ASSERT_EQ(resized.bits[std::size_t(y) * resized.stride + i], 0);
    }
  }
  Pixel small[2];
  GetImagePixels(1, small);
  EXPECT_EQ(small[0], 15u);
  EXPECT_EQ(small[1], 150u);

  // Palette images keep their palette and take its nearest entries.
  ASSERT_NE(CreateImage(1, 2, 1, 1), nullptr);
  // Every enlarged pixel of an all-white picture must map back to the white entry.
  const Pixel bw[2] = {0xFFFFFF, 0xFFFFFF};
  SetImagePixels(bw, 1);
  ASSERT_TRUE(ResizeImage(1, 3, 3));
  EXPECT_EQ(ImageDepth(1), 1);
  Pixel white[9];
  GetImagePixels(1, white);
  EXPECT_EQ(std::vector<Pixel>(white, white + 9), std::vector<Pixel>(9, 0xFFFFFF));
}

TEST_F(ResizeImageTest, RefusesBadSizesAndEmptyNumbers) {
  // Number 1 holds nothing yet, so there is nothing to resize.
  EXPECT_FALSE(ResizeImage(1, 10, 10));
  ASSERT_NE(CreateImage(1, 5, 4, 24), nullptr);
  const Bitmap* before = ImageBitmap(1);
  EXPECT_FALSE(ResizeImage(1, 0, 4));
  EXPECT_FALSE(ResizeImage(1, 5, 0));
  EXPECT_FALSE(ResizeImage(1, 32768, 4));
  // The same bitmap pointer shows that each refusal left the stored image in place.
  EXPECT_EQ(ImageBitmap(1), before);
  EXPECT_EQ(ImageWidth(1), 5);
}

}  // namespace
}  // namespace mirelight::platform
