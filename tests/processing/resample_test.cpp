// The resampling arithmetic on word arrays, against weights worked out by hand.
#include "processing/resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelight {
namespace {

std::vector<Pixel> Mitchell(const std::vector<Pixel>& in, int sw, int sh, int w, int h) {
  std::vector<Pixel> out(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
  EXPECT_TRUE(ResampleMitchell(in.data(), sw, sh, out.data(), w, h));
  return out;
}

std::vector<Pixel> Average(const std::vector<Pixel>& in, int sw, int sh, int w, int h) {
  std::vector<Pixel> out(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
  EXPECT_TRUE(ResampleAverage(in.data(), sw, sh, out.data(), w, h));
  return out;
}

TEST(ResampleMitchellTest, UpscaleMatchesHandComputedWeights) {
  // 2 -> 4, scale 2. Destination i is centred on (i + 0.5) / 2 - 0.5, i.e.
  // -0.25, 0.25, 0.75, 1.25. With k(x) = (7|x|^3 - 12|x|^2 + 16/3) / 6 near 0
  // and (-7/3|x|^3 + 12|x|^2 - 20|x| + 32/3) / 6 beyond 1:
  //   k(0.25) = 0.782118, k(0.75) = 0.256076, k(1.25) = -0.0234375.
  // i = 0: taps 0 (0.25) and 1 (1.25): 255 * -0.0234375 / 0.758681 = -7.9 -> 0
  // i = 1: taps 0 (0.25) and 1 (0.75): 255 * 0.256076 / 1.038194 = 62.9 -> 63
  // and symmetrically 192.1 -> 192 and 262.9 -> 255. Every byte alike.
  EXPECT_EQ(Mitchell({0x00000000, 0xFFFFFFFF}, 2, 1, 4, 1),
            (std::vector<Pixel>{0x00000000, 0x3F3F3F3F, 0xC0C0C0C0, 0xFFFFFFFF}));
  // The same down a column.
  EXPECT_EQ(Mitchell({0x00, 0xFF}, 1, 2, 1, 4), (std::vector<Pixel>{0x00, 0x3F, 0xC0, 0xFF}));
}

TEST(ResampleMitchellTest, DownscaleStretchesTheFilter) {
  // 4 -> 2, scale 0.5: destination 0 is centred on 0.5 and the filter is
  // stretched to radius 4, so every source pixel contributes with weight
  // k((j - 0.5) / 2): k(0.25), k(0.25), k(0.75), k(1.25) for j = 0, 1, 2, 3.
  //   (0 * 0.782118 + 100 * 0.782118 + 200 * 0.256076 + 40 * -0.0234375)
  //   / (0.782118 + 0.782118 + 0.256076 - 0.0234375) = 128.49 / 1.796875 = 71.5 -> 72
  // Destination 1 (centre 2.5): weights k(1.25), k(0.75), k(0.25), k(0.25):
  //   (0 * -0.0234375 + 100 * 0.256076 + 200 * 0.782118 + 40 * 0.782118)
  //   / 1.796875 = 213.32 / 1.796875 = 118.7 -> 119
  EXPECT_EQ(Mitchell({0, 100, 200, 40}, 4, 1, 2, 1), (std::vector<Pixel>{72, 119}));
}

TEST(ResampleMitchellTest, HalvesRoundUpAndFlatStaysFlat) {
  // 2 -> 1: both taps weigh exactly 1/2, so 0 and 1 give 0.5 -> 1.
  EXPECT_EQ(Mitchell({0x00000000, 0x01010101}, 2, 1, 1, 1), (std::vector<Pixel>{0x01010101}));
  EXPECT_EQ(Mitchell({0x02, 0x05}, 1, 2, 1, 1), (std::vector<Pixel>{0x04}));
  const std::vector<Pixel> flat(30, 0x80112233);
  EXPECT_EQ(Mitchell(flat, 6, 5, 4, 3), std::vector<Pixel>(12, 0x80112233));
  EXPECT_EQ(Mitchell(flat, 6, 5, 9, 7), std::vector<Pixel>(63, 0x80112233));
}

TEST(ResampleMitchellTest, SameSizeCopies) {
  const std::vector<Pixel> in = {1, 0xFF, 3, 0xFF000000, 5, 6};
  EXPECT_EQ(Mitchell(in, 3, 2, 3, 2), in);
  // Only the changed axis is filtered: a width-only resize keeps each row's
  // values out of its neighbours.
  EXPECT_EQ(Mitchell({0, 0, 255, 255}, 2, 2, 1, 2), (std::vector<Pixel>{0, 255}));
}

TEST(ResampleAverageTest, MeansOfCoveredAreas) {
  // 4 x 2 -> 2 x 1: each destination pixel averages a 2 x 2 block.
  EXPECT_EQ(
      Average({0x000000, 0x040404, 0xFF0000, 0xFF0000, 0x000000, 0x000000, 0x00FF00, 0x00FF00}, 4,
              2, 2, 1),
      (std::vector<Pixel>{0x010101, 0x808000}));
  // 3 -> 2: destination 0 covers pixel 0 and half of pixel 1:
  // (30 + 60 / 2) / 1.5 = 40; destination 1: (60 / 2 + 90) / 1.5 = 80.
  EXPECT_EQ(Average({30, 60, 90}, 3, 1, 2, 1), (std::vector<Pixel>{40, 80}));
  // Half up: (0 + 1) / 2 = 0.5 -> 1; (3 + 4) / 2 = 3.5 -> 4. Top bytes are dropped.
  EXPECT_EQ(Average({0xFF000000, 0x00000001, 0x03, 0x04}, 4, 1, 2, 1), (std::vector<Pixel>{1, 4}));
  // Enlarging repeats pixels, blending where a destination straddles two.
  EXPECT_EQ(Average({0, 90}, 2, 1, 3, 1), (std::vector<Pixel>{0, 45, 90}));
}

TEST(ResampleTest, ZeroOrNegativeSidesAreRefused) {
  std::vector<Pixel> in(4, 1), out(4, 7);
  for (auto resample : {ResampleMitchell, ResampleAverage}) {
    EXPECT_FALSE(resample(in.data(), 2, 2, out.data(), 0, 2));
    EXPECT_FALSE(resample(in.data(), 2, 2, out.data(), 2, 0));
    EXPECT_FALSE(resample(in.data(), 2, 2, out.data(), -1, 2));
    EXPECT_FALSE(resample(in.data(), 0, 2, out.data(), 2, 2));
    EXPECT_EQ(out, std::vector<Pixel>(4, 7));
  }
}

}  // namespace
}  // namespace mirelight
