// The search against a plain transcription of its rules that sums every
// shift over every scanned row: the same period on every picture, with every
// kernel, and every shift's progress value in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "processing/processing.h"
#include "processing/sad_kernels.h"
#include "tests/support/kernel_versions.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

struct Picture {
  std::string name;
  int width, height;
  std::vector<Pixel> pixels;
};

// Every shift's difference sum over rows 0, 2, 4, ..., one pair at a time.
std::vector<std::int64_t> FullSums(const Picture& p) {
  std::vector<std::int64_t> sums;
  for (int s = p.width >> 4; s <= p.width >> 2; ++s) {
    std::int64_t sum = 0;
    for (int y = 0; y < p.height; y += 2) {
      const Pixel* row = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
      for (int x = 0; x + s < p.width; ++x) sum += sad::PairSad(row[x], row[x + s]);
    }
    sums.push_back(sum);
  }
  return sums;
}

float Score(std::int64_t sum, const Picture& p, int shift) {
  return static_cast<float>(static_cast<double>(sum) /
                            (static_cast<double>(p.height) * (p.width - 2.0 * shift)));
}

// The accepted shift of the full search over `sums`, or `previous`.
std::int32_t FullPeriod(const Picture& p, const std::vector<std::int64_t>& sums,
                        std::int32_t previous) {
  float best = -1.0f;
  for (std::size_t k = 0; k < sums.size(); ++k) {
    const int shift = (p.width >> 4) + static_cast<int>(k);
    const float score = Score(sums[k], p, shift);
    if ((best > score || best < 0.0f) && score != 0.0f) {
      best = score;
      previous = shift;
    }
  }
  return previous;
}

struct Step {
  std::int32_t shift, percent;
  std::int64_t sum;
  bool summed;
};

void Record(void* context, std::int32_t shift, std::int32_t percent, std::int64_t sum,
            float /*score*/, bool summed) {
  static_cast<std::vector<Step>*>(context)->push_back({shift, percent, sum, summed});
}

std::vector<int> Levels(std::initializer_list<int> levels) {
  return levels;
}

Picture GreyRow(const std::string& name, const std::vector<int>& levels) {
  Picture p{name, static_cast<int>(levels.size()), 1, {}};
  for (int level : levels) p.pixels.push_back(static_cast<Pixel>(level) * 0x010101u);
  return p;
}

// A width x height picture whose pixel (x, y) is `pixel(x, y)`.
Picture Drawn(const std::string& name, int width, int height,
              const std::function<Pixel(int, int)>& pixel) {
  Picture p{name, width, height, std::vector<Pixel>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.pixels[static_cast<std::size_t>(y) * width + x] = pixel(x, y);
  }
  return p;
}

Picture Stereogram(const std::string& name, int width, int height, int period, int depth,
                   testing::Dots dots = testing::Dots::kColour) {
  return {name, width, height,
          testing::MakeStereogram(width, height, period,
                                  {width / 3, height / 3, 2 * width / 3, 2 * height / 3}, depth,
                                  static_cast<std::uint32_t>(width * 31 + height), dots)};
}

// Every row of `p` `times` times over.
Picture RowsRepeated(Picture p, int times) {
  Picture out{p.name, p.width, p.height * times, {}};
  for (int y = 0; y < out.height; ++y) {
    const auto row = p.pixels.begin() + static_cast<std::ptrdiff_t>(y / times) * p.width;
    out.pixels.insert(out.pixels.end(), row, row + p.width);
  }
  return out;
}

std::vector<Picture> Pictures() {
  using testing::Dots;
  const std::vector<Pixel> noise = testing::RandomWords(1 << 20, 17);
  auto noisy = [&](int x, int y) { return noise[(y * 1031 + x) % noise.size()]; };
  std::vector<Picture> pictures = {
      // Stereograms with a hidden shape: several blocks of rows, several
      // sweeps of shifts, tall and narrow, shapes deep and shallow.
      Stereogram("stereogram 1600x160", 1600, 160, 200, 20),
      Stereogram("stereogram 2500x40, two sweeps", 2500, 40, 301, 9),
      Stereogram("grey stereogram 641x101", 641, 101, 90, 3, Dots::kGrey),
      Stereogram("black and white stereogram 200x1000", 200, 1000, 30, 2, Dots::kBlackWhite),
      Stereogram("stereogram 480x90, shallow shape", 480, 90, 60, 1),
      // A smooth, low-contrast texture: many equal scores.
      Drawn("coarse stereogram 960x120", 960, 120,
            [s = Stereogram("", 960, 120, 100, 7)](int x, int y) {
              return (s.pixels[y * 960 + x] >> 6) & 0x030303u;
            }),
      // Ties and zero scores: the period and its multiples score 0 and are
      // never taken; two periods at once.
      Drawn("columns alternating, zero at every even shift", 64, 6,
            [](int x, int) { return x % 2 ? 0x010101u : 0u; }),
      Drawn("period 20 without a shape: 20 and 40 score 0", 800, 30,
            [&](int x, int y) { return noise[y * 20 + x % 20] & 0xFFFFFFu; }),
      Drawn("periods 20 and 30 on alternate scanned rows", 600, 40,
            [&](int x, int y) { return noise[y * 30 + x % (y % 4 ? 30 : 20)] & 0xFFFFFFu; }),
      // One pixel on flat, on a scanned row and on a row that is never read.
      Drawn("one pixel on flat", 1000, 41,
            [](int x, int y) { return x == 500 && y == 20 ? 0x203040u : 0x808080u; }),
      Drawn("one pixel on flat at the right edge", 1000, 41,
            [](int x, int y) { return x == 999 && y == 40 ? 0x808081u : 0x808080u; }),
      Drawn("one pixel on flat on an odd row", 1000, 41,
            [](int x, int y) { return x == 500 && y == 21 ? 0x203040u : 0x808080u; }),
      Drawn("flat", 333, 7, [](int, int) { return 0x00123456u; }),
      Drawn("flat with random top bytes", 333, 7,
            [&](int x, int y) { return (noisy(x, y) & 0xFF000000u) | 0x00123456u; }),
      // Stripes, noise and repeated rows.
      Drawn("vertical stripes of period 14", 300, 50,
            [](int x, int) { return x % 14 < 7 ? 0xFFFFFFu : 0u; }),
      Drawn("horizontal stripes: every row flat", 300, 50,
            [](int, int y) { return static_cast<Pixel>(y * 0x050301); }),
      Drawn("noise", 700, 33, noisy),
      Drawn("noise in the lowest bit", 700, 33,
            [&](int x, int y) { return noisy(x, y) & 0x010101u; }),
      RowsRepeated(Stereogram("stereogram 500x30, every row 3 times", 500, 30, 70, 6), 3),
      RowsRepeated(Drawn("noise, every row 8 times", 300, 20, noisy), 8),
      Drawn("the same 24 bits on every row, other top bytes", 400, 30,
            [&](int x, int y) { return (noise[x] & 0xFFFFFFu) | (noisy(x, y) & 0xFF000000u); }),
      Drawn("scanned rows the same, odd rows noise", 400, 31,
            [&](int x, int y) { return y % 2 ? noisy(x, y) : noise[x]; }),
      // Widths below 16 and odd sizes.
      Drawn("noise 1x1", 1, 1, noisy),
      Drawn("noise 3x5", 3, 5, noisy),
      Drawn("noise 4x3", 4, 3, noisy),
      Drawn("noise 7x2", 7, 2, noisy),
      Drawn("noise 15x9", 15, 9, noisy),
      Drawn("noise 17x5", 17, 5, noisy),
      Drawn("noise 33x9", 33, 9, noisy),
      Drawn("noise 1023x3", 1023, 3, noisy),
  };
  // Small pictures of few grey levels, mostly flat: exact ties between
  // shifts, and bounds on either side of the chosen shift.
  testing::DotRandom random(5);
  for (int i = 0; i < 2000; ++i) {
    const int width = 16 + static_cast<int>(random.Next() % 120);
    const int height = 1 + static_cast<int>(random.Next() % 9);
    const std::uint32_t sparse = 1 + random.Next() % 8;
    const int style = i % 2;
    pictures.push_back(Drawn("few levels " + std::to_string(i), width, height, [&](int, int y) {
      if (style == 1 && y > 0) return random.Next() % sparse == 0 ? (random.Next() % 3) : 0u;
      return random.Next() % sparse == 0 ? (random.Next() % 3) * 0x010101u : 0u;
    }));
  }
  // The examples of one grey row, 16 wide.
  pictures.push_back(
      GreyRow("alternating", Levels({0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1})));
  pictures.push_back(GreyRow("step", Levels({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1})));
  pictures.push_back(GreyRow("tie", Levels({0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1})));
  pictures.push_back(
      GreyRow("later best", Levels({0, 10, 20, 0, 10, 20, 0, 10, 20, 0, 10, 20, 0, 10, 20, 5})));
  return pictures;
}

TEST(FindRepeatPeriod, GivesThePeriodOfTheFullSearch) {
  // Where no shift is accepted the period stays as it was.
  const std::int32_t previous = -7;
  for (const Picture& p : Pictures()) {
    SCOPED_TRACE(p.name + " " + std::to_string(p.width) + "x" + std::to_string(p.height));
    const std::vector<std::int64_t> full = FullSums(p);
    const std::int32_t want = FullPeriod(p, full, previous);
    const std::int32_t lowest = p.width >> 4, highest = p.width >> 2;
    testing::ForEachVersion(sad::Choice(), [&] {
      SearchValues shared;
      shared.DetectedPeriod = previous;
      std::vector<Step> steps;
      SearchTrace trace{Record, &steps};
      FindRepeatPeriod({const_cast<Pixel*>(p.pixels.data()), static_cast<std::int16_t>(p.width),
                        static_cast<std::int16_t>(p.height), 24},
                       shared, &trace);
      EXPECT_EQ(shared.DetectedPeriod, want);
      EXPECT_EQ(shared.ProgressPercent, 100);
      // Every shift once, in ascending order, with its progress value; a
      // shift summed in full has the full sum, a dropped one part of it, and
      // the chosen one is always summed in full.
      ASSERT_EQ(steps.size(), full.size());
      for (std::size_t k = 0; k < steps.size(); ++k) {
        const std::int32_t shift = lowest + static_cast<std::int32_t>(k);
        ASSERT_EQ(steps[k].shift, shift);
        EXPECT_EQ(steps[k].percent,
                  highest > lowest ? (shift - lowest) * 100 / (highest - lowest) : 100);
        if (steps[k].summed) {
          EXPECT_EQ(steps[k].sum, full[k]) << "shift " << shift;
        } else {
          EXPECT_LE(steps[k].sum, full[k]) << "shift " << shift;
        }
        EXPECT_TRUE(shift != want || steps[k].summed) << "shift " << shift;
      }
    });
  }
}

}  // namespace
}  // namespace mirelight
