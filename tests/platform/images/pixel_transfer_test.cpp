#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/image_store.h"
#include "tests/support/image_store_fixture.h"

namespace mirelight::platform {
namespace {

using PixelTransferTest = testing::EmptyImageStore;

TEST_F(PixelTransferTest, TwoByTwoReadsTopLeftToBottomRight) {
  ASSERT_NE(CreateImage(0, 2, 2, 24), nullptr);
  const Pixel in[4] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
  SetImagePixels(in, 0);
  // The store's bitmap is top-down: its first row in memory is the top row.
  const Bitmap& bitmap = *ImageBitmap(0);
  EXPECT_FALSE(bitmap.bottom_up);
  EXPECT_EQ(bitmap.bits[0], 0x03);
  EXPECT_EQ(bitmap.bits[bitmap.stride], 0x09);
  Pixel out[4] = {};
  GetImagePixels(0, out);
  EXPECT_EQ(std::vector<Pixel>(out, out + 4), std::vector<Pixel>(in, in + 4));
}

TEST_F(PixelTransferTest, RowsOfWidthThreeHaveNoGapAndNothingPastTheBuffer) {
  ASSERT_NE(CreateImage(0, 3, 2, 24), nullptr);
  EXPECT_EQ(ImageBitmap(0)->stride, 12);  // 9 bytes padded to 12 in the bitmap
  const Pixel in[6] = {1, 2, 3, 4, 5, 6};
  SetImagePixels(in, 0);
  std::vector<Pixel> out(8, 0xDEADBEEF);
  GetImagePixels(0, out.data());
  EXPECT_EQ(out, (std::vector<Pixel>{1, 2, 3, 4, 5, 6, 0xDEADBEEF, 0xDEADBEEF}));
}

TEST_F(PixelTransferTest, ChannelsSitAtTheirBits) {
  ASSERT_NE(CreateImage(0, 1, 1, 24), nullptr);
  const Bitmap& bitmap = *ImageBitmap(0);
  bitmap.bits[0] = 0x56;  // blue, green, red in the bitmap
  bitmap.bits[1] = 0x34;
  bitmap.bits[2] = 0x12;
  Pixel out = 0xFFFFFFFF;
  GetImagePixels(0, &out);
  EXPECT_EQ(out, 0x00123456u);
  std::uint8_t bytes[4];
  std::memcpy(bytes, &out, 4);
  EXPECT_EQ(bytes[0], 0x56);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x12);
}

TEST_F(PixelTransferTest, RoundTripsKeepEveryChannel) {
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    const int w = 7, h = 5;
    ASSERT_NE(CreateImage(1, w, h, depth), nullptr);
    std::mt19937 random(depth);
    std::vector<Pixel> in(w * h);
    for (Pixel& p : in) p = random();  // top bytes set: the writer ignores them
    SetImagePixels(in.data(), 1);
    std::vector<Pixel> out(w * h);
    GetImagePixels(1, out.data());
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(out[i], in[i] & 0xFFFFFF) << i;
    // Written words carry 0 in the bitmap's top byte too.
    if (depth == 32) {
      EXPECT_EQ(ImageBitmap(1)->bits[3], 0);
    }
  }
}

TEST_F(PixelTransferTest, OneByOneIsOneWord) {
  ASSERT_NE(CreateImage(0, 1, 1, 32), nullptr);
  const Pixel in = 0xABCDEF;
  SetImagePixels(&in, 0);
  Pixel out[2] = {0, 0x11111111};
  GetImagePixels(0, out);
  EXPECT_EQ(out[0], 0xABCDEFu);
  EXPECT_EQ(out[1], 0x11111111u);
}

TEST_F(PixelTransferTest, NoImageLeavesBufferUntouched) {
  Pixel buffer[4] = {7, 7, 7, 7};
  GetImagePixels(0, buffer);
  GetImagePixels(-1, buffer);
  GetImagePixels(kImageSlots, buffer);
  for (Pixel p : buffer) EXPECT_EQ(p, 7u);
  SetImagePixels(buffer, 0);  // nothing to write into
  EXPECT_FALSE(ImageExists(0));
}

TEST_F(PixelTransferTest, NeverWritesPastCapacity) {
  auto bitmap = NewBitmap(3, 3, 24);
  ASSERT_NE(bitmap, nullptr);
  std::vector<Pixel> out(9, 0xDEADBEEF);
  ReadBitmapPixels(*bitmap, out.data(), 5);
  EXPECT_EQ(std::vector<Pixel>(out.begin(), out.begin() + 5), std::vector<Pixel>(5, 0));
  EXPECT_EQ(std::vector<Pixel>(out.begin() + 5, out.end()), std::vector<Pixel>(4, 0xDEADBEEF));
}

TEST_F(PixelTransferTest, ReadsEveryStoredFormat) {
  struct Case {
    int bits;
    bool bottom_up;
    std::uint32_t masks[3];
    std::vector<std::uint8_t> row0, row1;  // rows in memory order, padded to 4
    std::vector<Pixel> expected;           // 3 x 2, top-down
  };
  const std::vector<Case> cases = {
      {1,
       true,
       {},
       {0xA0, 0, 0, 0},
       {0x40, 0, 0, 0},
       {0xFF0000, 0x000000, 0xFF0000, 0x000000, 0xFF0000, 0x000000}},
      {4,
       false,
       {},
       {0x12, 0x30, 0, 0},
       {0x00, 0x20, 0, 0},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x000000, 0x00FF00}},
      {8,
       true,
       {},
       {2, 1, 0, 0},
       {3, 0, 255, 0},
       {0x00FF00, 0xFF0000, 0x000000, 0x0000FF, 0x000000, 0x000000}},
      // 5-6-5: full red, full green, full blue; then mid levels.
      {16,
       false,
       {0xF800, 0x07E0, 0x001F},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0},
       {0x10, 0x84, 0x00, 0x00, 0xFF, 0xFF, 0, 0},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0x000000, 0xFFFFFF}},
      // 32 bits with the channels in unusual places.
      {32,
       false,
       {0x000000FF, 0x0000FF00, 0x00FF0000},
       {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0xFF, 0, 0, 0},
       {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x123456, 0, 0xFF0000, 0x010203, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    auto bitmap = NewBitmap(3, 2, c.bits);
    ASSERT_NE(bitmap, nullptr);
    bitmap->bottom_up = c.bottom_up;
    bitmap->red_mask = c.masks[0];
    bitmap->green_mask = c.masks[1];
    bitmap->blue_mask = c.masks[2];
    bitmap->palette[0] = 0x000000;
    bitmap->palette[1] = 0xFF0000;
    bitmap->palette[2] = 0x00FF00;
    bitmap->palette[3] = 0x0000FF;
    bitmap->palette_size = 4;
    ASSERT_EQ(c.row0.size(), static_cast<std::size_t>(bitmap->stride));
    // The picture's top row is the last in memory when bottom-up.
    std::uint8_t* top = bitmap->bits.get() + (c.bottom_up ? bitmap->stride : 0);
    std::uint8_t* bottom = bitmap->bits.get() + (c.bottom_up ? 0 : bitmap->stride);
    std::memcpy(top, c.row0.data(), c.row0.size());
    std::memcpy(bottom, c.row1.data(), c.row1.size());
    if (c.bits == 8) bitmap->palette[255] = 0;  // entries past the palette read as black
    std::vector<Pixel> out(6, 0xDEADBEEF);
    ReadBitmapPixels(*bitmap, out.data(), 6);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(PixelTransferTest, WritesQuantiseIntoNarrowFormats) {
  // 16 bits: a level that 5 bits hold exactly comes back unchanged, others
  // go to the nearest level of the field.
  ASSERT_NE(CreateImage(0, 2, 1, 16), nullptr);
  const Pixel in16[2] = {0xFF0884, 0x010305};
  SetImagePixels(in16, 0);
  Pixel out16[2];
  GetImagePixels(0, out16);
  EXPECT_EQ(out16[0], 0xFF0884u);
  EXPECT_EQ(out16[1], 0x000008u);

  // Palette images take the nearest entry.
  ASSERT_NE(CreateImage(0, 4, 1, 1), nullptr);
  const Pixel in1[4] = {0x202020, 0xE0E0E0, 0x7F7F7F, 0x808080};
  SetImagePixels(in1, 0);
  Pixel out1[4];
  GetImagePixels(0, out1);
  EXPECT_EQ(std::vector<Pixel>(out1, out1 + 4),
            (std::vector<Pixel>{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}));

  ASSERT_NE(CreateImage(0, 3, 1, 8), nullptr);
  const Pixel in8[3] = {0x33CC99, 0x000000, 0x1A1A1A};
  SetImagePixels(in8, 0);
  Pixel out8[3];
  GetImagePixels(0, out8);
  EXPECT_EQ(out8[0], 0x33CC99u);  // in the colour cube
  EXPECT_EQ(out8[1], 0x000000u);
  EXPECT_EQ(out8[2], 0x181818u);  // the nearest grey, 4 * 255 / 41
  EXPECT_EQ(ImageDepth(0), 8);
}

}  // namespace
}  // namespace mirelight::platform
