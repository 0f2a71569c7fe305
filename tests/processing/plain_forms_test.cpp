// The difference image (on every version of its row kernel) and the level
// stretch against their plain one-pixel-at-a-time forms, on random pictures
// of many shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "processing/difference_kernels.h"
#include "processing/processing.h"
#include "tests/support/kernel_versions.h"
#include "tests/support/plain_stretch.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

// Each row yields width - p words; each colour byte is the absolute difference between pixel x and
// pixel x + p, and the top byte stays zero. For example, 0x00102030 against 0x00301020 gives
// 0x00201010.
std::vector<Pixel> PlainDifference(const std::vector<Pixel>& in, int width, int height, int p) {
  std::vector<Pixel> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width - p; ++x) {
      const Pixel a = in[y * width + x], b = in[y * width + x + p];
      Pixel word = 0;
      for (int shift : {16, 8, 0}) {
        word |= static_cast<Pixel>(std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                            static_cast<int>((b >> shift) & 0xFF)))
                << shift;
      }
      out.push_back(word);
    }
  }
  return out;
}

TEST(PlainForms, DifferenceImageOnEveryPath) {
  // Use switches the active row kernel inside the loop, so keep puts back the version that was
  // active before the test.
  testing::KeepActiveVersion<difference::Row> keep(difference::Choice());
  for (Isa isa : testing::RunnableIsas(difference::Choice())) {
    ASSERT_TRUE(difference::Choice().Use(isa));
    for (int width = 1; width <= 41; ++width) {
      for (int height : {1, 3}) {
        const std::vector<Pixel> source =
            testing::RandomWords(static_cast<std::size_t>(width) * height, width);
        // p stops at width - 1, so each row keeps at least one difference word; p = 0 compares
        // each pixel with itself.
        for (int p = 0; p < width; ++p) {
          // The 0xDEADBEEF fill makes any word the kernel fails to write show up in the
          // comparison.
          std::vector<Pixel> out(static_cast<std::size_t>(width - p) * height, 0xDEADBEEFu);
          ImageDescriptor in{const_cast<Pixel*>(source.data()), static_cast<std::int16_t>(width),
                             static_cast<std::int16_t>(height), 24};
          MakeDifferenceImage(in, p, out.data());
          ASSERT_EQ(out, PlainDifference(source, width, height, p))
              << IsaName(isa) << " " << width << " " << p;
        }
      }
    }
  }
}

TEST(PlainForms, LevelStretch) {
  // Random words, narrow level ranges (so that limits fall inside), mostly
  // black pictures like real difference images, and every length 1..40.
  std::vector<std::vector<Pixel>> cases;
  for (int n = 1; n <= 40; ++n) cases.push_back(testing::RandomWords(n, 100 + n));
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    std::vector<Pixel> narrow = testing::RandomWords(1000 * seed + 7, seed);
    // The top byte is kept, and each channel is masked to 0..63 and then offset without carry: red
    // 0x40..0x7F, green 0x20..0x5F, blue 0x10..0x4F.
    for (Pixel& p : narrow) p = (p & 0xFF000000u) | ((p & 0x3F3F3Fu) + 0x402010u);
    cases.push_back(narrow);
    std::vector<Pixel> dark = testing::RandomWords(777 * seed, seed + 50);
    for (std::size_t i = 0; i < dark.size(); ++i) {
      // Eight of every nine words lose their colour bytes and keep only the top byte.
      if (i % 9 != 0) dark[i] &= 0xFF000000u;
    }
    cases.push_back(dark);
  }
  for (const std::vector<Pixel>& c : cases) {
    std::vector<Pixel> want = c, got = c;
    // The plain form's return value must match StretchLevels' result as well as the stretched
    // pixels.
    const bool stretched = testing::PlainStretch(want);
    ASSERT_EQ(StretchLevels(got.data(), static_cast<std::int32_t>(got.size())), stretched)
        << c.size();
    ASSERT_EQ(got, want) << c.size();
  }
}

}  // namespace
}  // namespace mirelight
