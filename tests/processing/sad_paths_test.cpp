#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "processing/processing.h"
#include "processing/sad_kernels.h"
#include "tests/support/kernel_versions.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

// The vector versions of the search kernel that this processor runs.
std::vector<Isa> FastPaths() {
  std::vector<Isa> isas = testing::RunnableIsas(sad::Choice());
  isas.erase(isas.begin());  // the portable one, which the others are compared with
  return isas;
}

// A kernel's scratch memory.
class Scratch {
 public:
  operator std::uint8_t*() const { return memory_.Bytes(); }

 private:
  sad::ScratchMemory memory_;
};

// Restores the path the search had before the test.
class SadPaths : public ::testing::Test {
 protected:
  testing::KeepActiveVersion<sad::ShiftSums> keep_{sad::Choice()};
  Scratch scratch;
};

// Runs of consecutive shifts, {first, count} each.
using Runs = std::vector<std::pair<int, int>>;

// The sums `kernel` adds for the shifts of `runs`, one after the other, over
// `rows` rows `stride` words apart.
std::vector<std::int64_t> RunSums(sad::ShiftSums kernel, const Pixel* pixels, int width,
                                  std::int64_t stride, int rows, const Runs& runs,
                                  std::uint8_t* scratch) {
  std::size_t total = 0;
  for (const auto& run : runs) total += run.second;
  std::vector<std::int64_t> sums(total, 0);
  std::vector<sad::ShiftRun> list;
  std::size_t used = 0;
  for (const auto& [first, count] : runs) {
    list.push_back({first, count, sums.data() + used});
    used += count;
  }
  kernel(pixels, width, stride, rows, list.data(), static_cast<std::int32_t>(list.size()), scratch);
  return sums;
}

// Runs of 1 to 30 shifts over 0 .. width - 1, with gaps of 0 to 3 shifts.
Runs ScatteredRuns(int width, std::uint32_t seed) {
  testing::DotRandom random(seed);
  Runs runs;
  for (int first = static_cast<int>(random.Next() % 4); first < width;) {
    const int count = std::min(1 + static_cast<int>(random.Next() % 30), width - first);
    runs.push_back({first, count});
    first += count + static_cast<int>(random.Next() % 4);
  }
  return runs;
}

// Random words with random top bytes; a few runs of equal words so that some
// sums are 0.
std::vector<Pixel> Noise(std::size_t count, std::uint32_t seed) {
  testing::DotRandom random(seed);
  std::vector<Pixel> pixels(count);
  for (std::size_t i = 0; i < count; ++i) {
    pixels[i] = (i % 7 == 3 && i > 0) ? (pixels[i - 1] ^ 0xFF000000u) : random.Next();
  }
  return pixels;
}

TEST_F(SadPaths, PortableAndPlainPairsAgree) {
  // The portable kernel is the reference for the others; check it against
  // pairs added one at a time, with channels taken apart by hand.
  const int width = 37, rows = 3;
  const std::vector<Pixel> pixels = Noise(width * rows * 2, 5);
  const std::vector<std::int64_t> sums =
      RunSums(sad::ShiftSumsPortable, pixels.data(), width, 2 * width, rows, {{0, width}}, scratch);
  for (int s = 0; s < width; ++s) {
    std::int64_t expected = 0;
    for (int r = 0; r < rows; ++r) {
      const Pixel* row = pixels.data() + r * 2 * width;
      for (int x = 0; x + s < width; ++x) {
        for (int shift : {0, 8, 16}) {
          const int a = static_cast<int>((row[x] >> shift) & 0xFF);
          const int b = static_cast<int>((row[x + s] >> shift) & 0xFF);
          expected += a > b ? a - b : b - a;
        }
      }
    }
    EXPECT_EQ(sums[s], expected) << "shift " << s;
  }
}

// How the top bytes of a kernel's rows are set: the kernels skip clearing
// them when no word of the rows has one.
enum class TopBytes { kRandom, kClear, kLastWordOnly };

std::vector<Pixel> Rows(int width, std::int64_t stride, int rows, TopBytes top) {
  std::vector<Pixel> pixels = Noise(static_cast<std::size_t>(stride) * rows, width);
  if (top == TopBytes::kRandom) return pixels;
  for (Pixel& p : pixels) p &= 0xFFFFFFu;
  if (top == TopBytes::kLastWordOnly) pixels[(rows - 1) * stride + width - 1] |= 0x5A000000u;
  return pixels;
}

TEST_F(SadPaths, KernelsMatchThePortableSums) {
  // Every width 1..300, every run of shifts that fits, in pieces of several
  // sizes, so that batches, partial batches and every tail length are met;
  // then scattered runs of every short length in one call.
  for (Isa path : FastPaths()) {
    const sad::ShiftSums kernel = (*sad::Choice().Version(path));
    for (int width = 1; width <= 300; ++width) {
      const int rows = 1 + width % 5;
      const std::int64_t stride = width + width % 3;
      const TopBytes top = static_cast<TopBytes>(width % 3);
      const std::vector<Pixel> pixels = Rows(width, stride, rows, top);
      std::vector<Runs> calls;
      for (int piece : {1, 5, 13, 24, 31, 96, 128, 200}) {
        for (int first = 0; first < width; first += piece) {
          calls.push_back({{first, std::min(piece, width - first)}});
        }
      }
      calls.push_back(ScatteredRuns(width, width));
      for (const Runs& runs : calls) {
        ASSERT_EQ(
            RunSums(kernel, pixels.data(), width, stride, rows, runs, scratch),
            RunSums(sad::ShiftSumsPortable, pixels.data(), width, stride, rows, runs, scratch))
            << IsaName(path) << " width " << width << " top bytes " << static_cast<int>(top)
            << " runs from " << runs.front().first << " (" << runs.size() << " runs)";
      }
    }
  }
}

TEST_F(SadPaths, KernelsReadNothingPastTheRows) {
  // Rows that end exactly at the end of an allocation: an overread shows in
  // the sanitizer build.
  for (Isa path : FastPaths()) {
    for (int width : {1, 3, 17, 33, 100}) {
      std::vector<Pixel> pixels = Noise(width, 9);
      pixels.shrink_to_fit();
      for (const Runs& runs : {Runs{{0, width}}, ScatteredRuns(width, 3)}) {
        EXPECT_EQ(
            RunSums(*sad::Choice().Version(path), pixels.data(), width, width, 1, runs, scratch),
            RunSums(sad::ShiftSumsPortable, pixels.data(), width, width, 1, runs, scratch))
            << IsaName(path) << " width " << width;
      }
    }
  }
}

TEST_F(SadPaths, SumsBeyond32BitsAgree) {
  // Black and white words: 765 per differing pair, 24,000 rows of 300 pass
  // 2^31 at every shift.
  const int width = 300, rows = 24000;
  testing::DotRandom random(3);
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * rows);
  for (Pixel& p : pixels) p = (random.Next() >> 31) ? 0xFFFFFFFFu : 0x00000000u;
  const std::vector<std::int64_t> want =
      RunSums(sad::ShiftSumsPortable, pixels.data(), width, width, rows, {{1, 3}}, scratch);
  ASSERT_GT(want[0], std::int64_t{1} << 31);
  for (Pixel top : {0xFF000000u, 0u}) {
    for (Pixel& p : pixels) p = p != 0 ? (0xFFFFFFu | top) : 0u;
    for (Isa path : FastPaths()) {
      EXPECT_EQ(RunSums(*sad::Choice().Version(path), pixels.data(), width, width, rows, {{1, 3}},
                        scratch),
                want)
          << IsaName(path) << " top bytes " << (top != 0);
    }
  }
}

struct Step {
  std::int32_t shift, percent;
  std::int64_t sum;
  float score;
  bool summed;
  bool operator==(const Step&) const = default;
};

void Record(void* context, std::int32_t shift, std::int32_t percent, std::int64_t sum, float score,
            bool summed) {
  static_cast<std::vector<Step>*>(context)->push_back({shift, percent, sum, score, summed});
}

struct Outcome {
  std::vector<Step> steps;
  std::int32_t period, percent;
};

Outcome Search(std::vector<Pixel>& pixels, int width, int height) {
  Outcome out;
  SearchValues shared;
  shared.DetectedPeriod = -7;
  SearchTrace trace{Record, &out.steps};
  FindRepeatPeriod(
      {pixels.data(), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 24},
      shared, &trace);
  out.period = shared.DetectedPeriod;
  out.percent = shared.ProgressPercent;
  return out;
}

TEST_F(SadPaths, SearchesAgreeOnEveryPath) {
  // Sums, scores, progress values in order, and the chosen shift.
  for (int width = 1; width <= 300; ++width) {
    for (int height = 1; height <= 5; ++height) {
      std::vector<Pixel> pixels =
          Noise(static_cast<std::size_t>(width) * height, width * 8 + height);
      ASSERT_TRUE(sad::Choice().Use(Isa::kPortable));
      const Outcome want = Search(pixels, width, height);
      for (Isa path : FastPaths()) {
        ASSERT_TRUE(sad::Choice().Use(path));
        const Outcome got = Search(pixels, width, height);
        ASSERT_TRUE(got.steps == want.steps) << IsaName(path) << " " << width << "x" << height;
        ASSERT_EQ(got.period, want.period) << IsaName(path) << " " << width << "x" << height;
        ASSERT_EQ(got.percent, 100);
      }
    }
  }
  // A stereogram wide enough for several sweeps of shifts.
  std::vector<Pixel> wide = testing::MakeStereogram(2500, 7, 301, {900, 2, 1500, 6}, 9, 11);
  ASSERT_TRUE(sad::Choice().Use(Isa::kPortable));
  const Outcome want = Search(wide, 2500, 7);
  EXPECT_EQ(want.period, 301);
  for (Isa path : FastPaths()) {
    ASSERT_TRUE(sad::Choice().Use(path));
    const Outcome got = Search(wide, 2500, 7);
    EXPECT_TRUE(got.steps == want.steps) << IsaName(path);
    EXPECT_EQ(got.period, 301) << IsaName(path);
  }
}

}  // namespace
}  // namespace mirelight
