/*
 * Checks the clip count and the in-place level stretch on small pixel buffers built from runs of
 * grey levels. Each stretch test copies its input, calls StretchLevels on the copy, and checks
 * both the returned flag and the words it left behind. Between them the tests cover the clip
 * limits, channels left as they are, limits set per channel, top bytes, and clipped tails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "processing/processing.h"

namespace mirelight {
namespace {

// Copies the level into the three low bytes and leaves the top byte 0, so 20 gives 0x141414.
Pixel Grey(int level) {
  return static_cast<Pixel>(level) * 0x010101u;
}

// A buffer with `count` pixels of grey `level` for each {count, level}.
std::vector<Pixel> Greys(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<Pixel> pixels;
  for (auto [count, level] : runs) pixels.insert(pixels.end(), count, Grey(level));
  return pixels;
}

TEST(ClipCount, RoundsHalvesToEven) {
  // Each count is n / 200 rounded with halves to even: 500 gives 2.5 → 2, 700 gives 3.5 → 4 and
  // 900 gives 4.5 → 4.
  const std::pair<int, int> table[] = {{1, 0},   {100, 0},  {101, 1},          {299, 1},
                                       {300, 2}, {500, 2},  {700, 4},          {1000, 5},
                                       {900, 4}, {1100, 6}, {640 * 480, 1536}, {1024 * 768, 3932}};
  for (auto [n, count] : table) {
    EXPECT_EQ(ClipCount(LowClipPercent, n), count) << n;
    EXPECT_EQ(ClipCount(HighClipPercent, n), count) << n;
  }
}

TEST(StretchLevels, StretchesBetweenTheClipLimits) {
  struct Case {
    const char* name;
    std::vector<Pixel> input;
    std::vector<int> expected;  // grey level of each output pixel, in run order
  };
  // With 1000 pixels the clip count is 5. Five zeros are not more than 5, so the low limit moves
  // up to 100 and 100 maps to 0. Six zeros keep the low limit at 0, so 100 maps to 100 * 255 / 200
  // = 127.
  const std::vector<Case> cases = {
      {"tiny image: smallest and largest level", Greys({{1, 50}, {1, 60}, {1, 100}}), {0, 51, 255}},
      {"99 black, one white: unchanged levels", Greys({{99, 0}, {1, 255}}), {0, 255}},
      {"two levels map to 0 and 255", Greys({{600, 30}, {400, 90}}), {0, 255}},
      {"a count equal to the clip count does not stop the search",
       Greys({{5, 0}, {495, 100}, {500, 200}}),
       {0, 0, 255}},
      {"one more pixel does", Greys({{6, 0}, {494, 100}, {500, 200}}), {0, 127, 255}},
  };
  for (const Case& c : cases) {
    std::vector<Pixel> pixels = c.input;
    ASSERT_TRUE(StretchLevels(pixels.data(), static_cast<std::int32_t>(pixels.size()))) << c.name;
    // Outputs of each distinct input level, in order of appearance.
    std::vector<int> seen;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Only the first pixel of each run is checked, because all pixels of a run share one input
      // level.
      if (i == 0 || c.input[i] != c.input[i - 1]) {
        EXPECT_EQ(pixels[i] >> 24, 0u);
        EXPECT_EQ(pixels[i] & 0xFF, (pixels[i] >> 8) & 0xFF);
        seen.push_back(static_cast<int>(pixels[i] & 0xFF));
      }
    }
    EXPECT_EQ(seen, c.expected) << c.name;
  }
}

TEST(StretchLevels, LeavesFlatChannelsUntouched) {
  struct Case {
    const char* name;
    std::vector<Pixel> input;
  };
  std::vector<Pixel> red_constant;
  // Green and blue vary while red is always 0, which is enough for no word to be written.
  for (int i = 0; i < 50; ++i) red_constant.push_back(static_cast<Pixel>((i * 5) << 8 | (255 - i)));
  const std::vector<Case> cases = {
      {"single colour", std::vector<Pixel>(40, 0xAB123456u)},
      {"one constant channel is enough", red_constant},
      {"upper level within the clip count", Greys({{996, 10}, {4, 200}})},
      {"both tails within the clip count", Greys({{2, 0}, {296, 50}, {2, 255}})},
  };
  for (const Case& c : cases) {
    std::vector<Pixel> pixels = c.input;
    EXPECT_FALSE(StretchLevels(pixels.data(), static_cast<std::int32_t>(pixels.size()))) << c.name;
    EXPECT_EQ(pixels, c.input) << c.name;  // top bytes included: nothing written
  }
}

TEST(StretchLevels, ChannelsHaveLimitsOfTheirOwn) {
  // Red spans 10..20, green 0..255, blue 100..101.
  std::vector<Pixel> pixels = {(10u << 16) | (0u << 8) | 100u, (20u << 16) | (255u << 8) | 101u,
                               (15u << 16) | (128u << 8) | 100u};
  ASSERT_TRUE(StretchLevels(pixels.data(), 3));
  EXPECT_EQ(pixels[0], 0x000000u);
  EXPECT_EQ(pixels[1], 0xFFFFFFu);
  // Red 15 within 10..20 gives 5 * 255 / 10 = 127. Green already spans 0..255 and keeps 128. Blue
  // 100 is its low limit and gives 0.
  EXPECT_EQ(pixels[2], (127u << 16) | (128u << 8) | 0u);
}

TEST(StretchLevels, IgnoresTopBytesAndWritesZeroThere) {
  std::vector<Pixel> plain = Greys({{300, 20}, {300, 40}, {400, 220}});
  std::vector<Pixel> marked = plain;
  for (std::size_t i = 0; i < marked.size(); ++i)
    marked[i] |= static_cast<Pixel>(i * 37 % 256) << 24;
  ASSERT_TRUE(StretchLevels(plain.data(), 1000));
  ASSERT_TRUE(StretchLevels(marked.data(), 1000));
  EXPECT_EQ(marked, plain);
  // The limits are 20 and 220, so 40 maps to (40 - 20) * 255 / 200, which is the same as 20 * 255
  // / 200 = 25.
  EXPECT_EQ(plain[300], Grey(20 * 255 / 200));
}

TEST(StretchLevels, ClipsTheTails) {
  // N = 1000, clip count 5: 5 outliers on each side are clipped to 0 and 255.
  std::vector<Pixel> pixels = Greys({{5, 0}, {495, 100}, {495, 150}, {5, 255}});
  ASSERT_TRUE(StretchLevels(pixels.data(), 1000));
  EXPECT_EQ(pixels[0], Grey(0));
  // The five zeros do not exceed the clip count, so the low limit is 100 and the first 100 maps to
  // 0; in the same way 150 becomes the high limit.
  EXPECT_EQ(pixels[5], Grey(0));
  EXPECT_EQ(pixels[500], Grey(255));
  EXPECT_EQ(pixels[999], Grey(255));
}

}  // namespace
}  // namespace mirelight
