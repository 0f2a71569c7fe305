/*
 * Checks MakeDifferenceImage, which pairs each source pixel with the one a period to its right in
 * the same row and writes their per-channel absolute difference into a destination period columns
 * narrower than the source. The returned descriptor points at the caller's destination with that
 * width, the source height and depth 32. The top byte of each source word is ignored and written
 * as zero, and channels never borrow from one another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "processing/processing.h"

namespace mirelight {
namespace {

Pixel Rgb(int r, int g, int b) {
  return static_cast<Pixel>((r << 16) | (g << 8) | b);
}

struct Difference {
  ImageDescriptor descriptor;
  std::vector<Pixel> pixels;
};

// The destination holds exactly (width - period) * height words, 3 * 2 = 6 for 5, 2, 2, and starts
// as a marker word so any word left unwritten fails the comparisons.
Difference Make(std::vector<Pixel> source, int width, int height, int period) {
  Difference d;
  d.pixels.assign(static_cast<std::size_t>(width - period) * height, 0xDEADBEEFu);
  ImageDescriptor in{source.data(), static_cast<std::int16_t>(width),
                     static_cast<std::int16_t>(height), 32};
  d.descriptor = MakeDifferenceImage(in, period, d.pixels.data());
  return d;
}

TEST(MakeDifferenceImage, DescribesTheDestination) {
  std::vector<Pixel> source(10, 0);
  Difference d = Make(source, 5, 2, 2);
  EXPECT_EQ(d.descriptor.pixels, d.pixels.data());
  EXPECT_EQ(d.descriptor.width, 3);
  EXPECT_EQ(d.descriptor.height, 2);
  EXPECT_EQ(d.descriptor.depth, 32);
}

TEST(MakeDifferenceImage, PairsOfPixels) {
  struct Case {
    const char* name;
    Pixel a, b, expected;
  };
  const Case cases[] = {
      {"channels independent", Rgb(16, 32, 48), Rgb(48, 32, 16), Rgb(32, 0, 32)},
      {"no borrow between channels", Rgb(0, 1, 0), Rgb(0, 0, 255), Rgb(0, 1, 255)},
      {"symmetric", Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(255, 255, 255)},
      {"symmetric, swapped", Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 255, 255)},
      {"top bytes ignored", 0xAB123456u, 0x01123456u, 0},
      {"top byte written as 0", 0xFF000000u, 0x00000001u, 1},
  };
  for (const Case& c : cases) {
    // Two pixels one apart give a single destination word: for the first case |16 - 48|, |32 -
    // 32|, |48 - 16| is 32, 0, 32.
    Difference d = Make({c.a, c.b}, 2, 1, 1);
    EXPECT_EQ(d.pixels[0], c.expected) << c.name;
  }
}

TEST(MakeDifferenceImage, RowLengthsDifferBetweenSourceAndDestination) {
  // W = 5, p = 2, H = 2: destination word 3 (row 1, column 0) compares
  // source words 5 and 7.
  std::vector<Pixel> source(10);
  // Red is 20 times the word's index, so every pair two apart differs by 40 in red.
  for (int i = 0; i < 10; ++i) source[i] = Rgb(i * 20, 0, 0);
  Difference d = Make(source, 5, 2, 2);
  ASSERT_EQ(d.pixels.size(), 6u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(d.pixels[y * 3 + x], Rgb(40, 0, 0)) << x << "," << y;
    }
  }
  source[7] = Rgb(255, 9, 0);
  d = Make(source, 5, 2, 2);
  // Word 3 pairs source 5, red 100, with the changed source 7, so red is 255 - 100 and green 9 -
  // 0.
  EXPECT_EQ(d.pixels[3], Rgb(255 - 100, 9, 0));
}

TEST(MakeDifferenceImage, PeriodsAtTheEnds) {
  std::vector<Pixel> source = {Rgb(1, 2, 3), Rgb(9, 9, 9), Rgb(200, 0, 7),
                               Rgb(5, 5, 5), Rgb(0, 0, 0), Rgb(6, 6, 6)};
  // p = 0: as wide as the source, all black.
  Difference zero = Make(source, 3, 2, 0);
  EXPECT_EQ(zero.descriptor.width, 3);
  EXPECT_EQ(zero.pixels, std::vector<Pixel>(6, 0));
  // p = W - 1: one column, the difference of columns 0 and W - 1.
  Difference last = Make(source, 3, 2, 2);
  EXPECT_EQ(last.descriptor.width, 1);
  EXPECT_EQ(last.pixels, (std::vector<Pixel>{Rgb(199, 2, 4), Rgb(1, 1, 1)}));
}

TEST(MakeDifferenceImage, ARepeatingSourceGivesBlack) {
  const int width = 50, height = 3, period = 7;
  std::vector<Pixel> source(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colour depends only on x % period and y, so x and x + 7 match in their low three bytes
      // while x in the top byte makes the whole words differ.
      source[y * width + x] =
          (static_cast<Pixel>(x % period) * 0x2F1D3Bu + y * 0x10101u) & 0xFFFFFFu;
      source[y * width + x] |= static_cast<Pixel>(x) << 24;  // top bytes differ
    }
  }
  Difference d = Make(source, width, height, period);
  EXPECT_EQ(d.pixels, std::vector<Pixel>((width - period) * height, 0));
}

}  // namespace
}  // namespace mirelight
