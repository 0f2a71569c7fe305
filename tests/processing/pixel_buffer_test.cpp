/*
 * Checks the pixel buffer size rule: PixelBufferBytes forms width * height * 4 in 64 bits, and
 * AllocatePixelBuffer grants zero-filled buffers from 4 bytes up to 2^31 - 4 bytes and refuses
 * zero, negative and larger sizes.
 */
#include <gtest/gtest.h>

#include "processing/processing.h"

namespace mirelight {
namespace {

TEST(PixelBuffer, GrantsZeroFilledBuffers) {
  Pixel* buffer = AllocatePixelBuffer(PixelBufferBytes(3, 2));
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], 0u);
  FreePixelBuffer(buffer);
}

TEST(PixelBuffer, RefusesSizesOutsideTheRule) {
  struct Case {
    std::int64_t bytes;
    bool granted;
  };
  // The last case is 2^14 * 2^15 pixels at 4 bytes each, exactly 2^31 bytes, the first size
  // refused.
  const Case cases[] = {
      {0, false},
      {-4, false},
      {PixelBufferBytes(-5, 7), false},
      {4, true},
      {(std::int64_t{1} << 31) - 4, true},
      {std::int64_t{1} << 31, false},
      {PixelBufferBytes(32767, 32767), false},      // wraps in 32 bits; 64 bits keep it refused
      {PixelBufferBytes(1 << 14, 1 << 15), false},  // exactly 2^29 pixels
  };
  for (const Case& c : cases) {
    Pixel* buffer = AllocatePixelBuffer(c.bytes);
    EXPECT_EQ(buffer != nullptr, c.granted) << c.bytes;
    FreePixelBuffer(buffer);
  }
}

TEST(PixelBuffer, SizesAreFormedIn64Bits) {
  EXPECT_EQ(PixelBufferBytes(32767, 32767), std::int64_t{32767} * 32767 * 4);
  EXPECT_EQ(PixelBufferBytes(1, 1), 4);
  EXPECT_LE(PixelBufferBytes(0, 100), 0);
}

}  // namespace
}  // namespace mirelight
