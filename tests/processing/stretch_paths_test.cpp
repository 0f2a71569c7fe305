// Every remap path of the level stretch the processor runs, against the plain
// form and against the remap formula for every pair of limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processing/processing.h"
#include "processing/stretch_kernels.h"
#include "tests/support/kernel_versions.h"
#include "tests/support/plain_stretch.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

// Restores the path the stretch had before the test.
class StretchPaths : public ::testing::Test {
 protected:
  testing::KeepActiveVersion<stretch::Remap> keep_{stretch::Choice()};
};

// Like a difference image: black runs (some words with stray top bytes), whole
// blocks of one colour, and random words between them.
std::vector<Pixel> MostlyBlack(std::size_t count, std::uint32_t seed) {
  std::vector<Pixel> pixels = testing::RandomWords(count, seed);
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 64 < 40) {
      pixels[i] = i % 5 == 0 ? pixels[i] & 0xFF000000u : 0;
    } else if (i % 256 >= 224) {
      pixels[i] = (pixels[i] & 0xFF000000u) | 0x302010u;
    }
  }
  return pixels;
}

// Levels in a narrow band with a few outliers, so that the limits fall
// inside and both clamps are taken.
std::vector<Pixel> Narrow(std::size_t count, std::uint32_t seed) {
  std::vector<Pixel> pixels = testing::RandomWords(count, seed);
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 97 != 0) pixels[i] = (pixels[i] & 0xFF000000u) | ((pixels[i] & 0x3F3F3Fu) + 0x402010u);
  }
  return pixels;
}

std::vector<Pixel> WithConstantChannel(std::size_t count, int shift) {
  std::vector<Pixel> pixels = testing::RandomWords(count, 77 + shift);
  for (Pixel& p : pixels) p = (p & ~(0xFFu << shift)) | (0x5Au << shift);
  return pixels;
}

TEST_F(StretchPaths, EveryPathMatchesThePlainForm) {
  struct Case {
    std::string name;
    std::vector<Pixel> pixels;
  };
  std::vector<Case> cases;
  for (std::size_t n : {1, 2, 3, 15, 17, 63, 65, 1000, 100003}) {
    const auto seed = static_cast<std::uint32_t>(n);
    cases.push_back({"random " + std::to_string(n), testing::RandomWords(n, seed)});
    cases.push_back({"mostly black " + std::to_string(n), MostlyBlack(n, seed)});
    cases.push_back({"narrow " + std::to_string(n), Narrow(n, seed)});
  }
  cases.push_back({"constant red", WithConstantChannel(100003, 16)});
  cases.push_back({"constant blue", WithConstantChannel(100003, 0)});

  for (Isa path : testing::RunnableIsas(stretch::Choice())) {
    ASSERT_TRUE(stretch::Choice().Use(path));
    for (const Case& c : cases) {
      std::vector<Pixel> want = c.pixels, got = c.pixels;
      const bool stretched = testing::PlainStretch(want);
      EXPECT_EQ(StretchLevels(got.data(), static_cast<std::int32_t>(got.size())), stretched)
          << IsaName(path) << ", " << c.name;
      ASSERT_EQ(got, want) << IsaName(path) << ", " << c.name;
    }
  }
}

TEST(StretchKernels, EveryPathRemapsEveryLevelForEveryPairOfLimits) {
  std::vector<stretch::Limits> pairs;
  for (int low = 0; low < 256; ++low) {
    for (int high = low + 1; high < 256; ++high) pairs.push_back({low, high});
  }
  // Every level in every channel, top bytes set; 259 words, so that each
  // kernel has a tail, and one black word.
  std::vector<Pixel> input = testing::RandomWords(259, 9);
  for (std::size_t i = 0; i < 256; ++i) {
    const auto level = static_cast<Pixel>(i);
    input[i] = (input[i] & 0xFF000000u) | level << 16 | (255 - level) << 8 | ((level * 7) & 0xFF);
  }
  input[257] = 0;

  auto plain = [](int level, const stretch::Limits& limits) {
    const int v = ((level - limits.low) * 255) / (limits.high - limits.low);
    return static_cast<Pixel>(v > 255 ? 255 : (v < 0 ? 0 : v));
  };
  const std::size_t n = pairs.size();
  for (Isa path : testing::RunnableIsas(stretch::Choice())) {
    const stretch::Remap remap = *stretch::Choice().Version(path);
    ASSERT_NE(remap, nullptr);
    for (std::size_t k = 0; k < n; ++k) {
      // Each channel runs through every pair, in an order of its own.
      stretch::RemapTable table;
      table.limits[0] = pairs[k];
      table.limits[1] = pairs[(k * 7919 + 1) % n];
      table.limits[2] = pairs[(k * 104729 + 2) % n];
      stretch::FillLevels(table);
      std::vector<Pixel> words = input;
      remap(words.data(), static_cast<std::int32_t>(words.size()), table);
      for (std::size_t i = 0; i < words.size(); ++i) {
        const Pixel w = input[i];
        const Pixel want = plain((w >> 16) & 0xFF, table.limits[0]) << 16 |
                           plain((w >> 8) & 0xFF, table.limits[1]) << 8 |
                           plain(w & 0xFF, table.limits[2]);
        ASSERT_EQ(words[i], want) << IsaName(path) << ", pair " << k << ", word " << i;
      }
    }
  }
}

}  // namespace
}  // namespace mirelight
