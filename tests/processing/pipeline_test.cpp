#include <gtest/gtest.h>

#include <vector>

#include "processing/processing.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

// A generated stereogram through search, difference and stretch: the period
// is found, the background is black and the hidden patch is bright.
TEST(Pipeline, RevealsTheHiddenPatch) {
  const int width = 480, height = 240, period = 64;
  const testing::Patch patch{160, 80, 320, 160};
  std::vector<Pixel> source = testing::MakeStereogram(width, height, period, patch, 6, 1234);

  SearchValues shared;
  ImageDescriptor in{source.data(), width, height, 24};
  FindRepeatPeriod(in, shared);
  ASSERT_EQ(shared.DetectedPeriod, period);
  EXPECT_EQ(shared.ProgressPercent, 100);

  const int out_width = width - period;
  Pixel* out = AllocatePixelBuffer(PixelBufferBytes(out_width, height));
  ASSERT_NE(out, nullptr);
  ImageDescriptor revealed = MakeDifferenceImage(in, shared.DetectedPeriod, out);
  ASSERT_EQ(revealed.width, out_width);
  ASSERT_TRUE(StretchLevels(out, out_width * height));

  int bright_inside = 0, inside = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < out_width; ++x) {
      const Pixel p = out[y * out_width + x];
      EXPECT_EQ(p >> 24, 0u);
      // The right-hand pixel of a pair decides: outside the patch it repeats
      // its left neighbour one period away exactly.
      if (!patch.Contains(x + period, y)) {
        ASSERT_EQ(p, 0u) << x << "," << y;
      } else if (patch.Contains(x, y) && x + period < patch.x1) {
        ++inside;
        if (p != 0) ++bright_inside;
      }
    }
  }
  ASSERT_GT(inside, 0);
  EXPECT_GT(bright_inside, inside * 9 / 10);
  FreePixelBuffer(out);
}

}  // namespace
}  // namespace mirelight
