// The row kernels of the resampling on every path this processor runs, and
// the resampling of bottom-up planes, each against a plain transcription
// written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "processing/resample.h"
#include "processing/resample_kernels.h"
#include "tests/support/kernel_versions.h"
#include "tests/support/sample_rows.h"

namespace mirelight::resample {
namespace {

TEST(ResamplePathsTest, EveryPathSumsAndFiltersRowsLikeThePlainLoops) {
  testing::ForEachVersion(Choice(), [] {
    for (int n : testing::kRowWidths) {
      SCOPED_TRACE(n);
      const std::vector<std::uint8_t> in = testing::RandomBytes(n, n + 300);
      // Weighted sums of one to five rows; the largest weights and levels
      // come close to 2^32.
      const std::vector<std::uint8_t> more = testing::RandomBytes(5 * n, n + 400);
      for (int count = 1; count <= 5; ++count) {
        const std::uint8_t* rows_in[5] = {in.data(), &more[n], &more[2 * n], &more[3 * n],
                                          &more[4 * n]};
        const std::uint32_t weights[5] = {32767, 1, 3368421, 0, 7};
        std::vector<std::uint32_t> sums(n + 1, 7);
        SumRows(rows_in, weights, count, n, sums.data());
        for (int i = 0; i < n; ++i) {
          std::uint32_t want = 0;
          for (int k = 0; k < count; ++k) want += weights[k] * rows_in[k][i];
          ASSERT_EQ(sums[i], want) << count;
        }
        EXPECT_EQ(sums[n], 7u);
      }

      // Filtered sums of one to five rows: halves (0.5 times an odd level)
      // go up, sums past either end clamp, and the order of the additions
      // is the plain one.
      const double filter[5] = {0.5, -0.1, 1.75, -1.0 / 3.0, 2.0};
      for (int count = 1; count <= 5; ++count) {
        const std::uint8_t* rows_in[5] = {in.data(), &more[n], &more[2 * n], &more[3 * n],
                                          &more[4 * n]};
        std::vector<std::uint8_t> out(n + 1, 0xA5);
        FilterRows(rows_in, filter, count, n, out.data());
        for (int i = 0; i < n; ++i) {
          double sum = 0.0;
          for (int k = 0; k < count; ++k)
            sum = sum + filter[k] * static_cast<double>(rows_in[k][i]);
          const double want = std::clamp(std::floor(sum + 0.5), 0.0, 255.0);
          ASSERT_EQ(out[i], static_cast<std::uint8_t>(want)) << count << " " << sum;
        }
        EXPECT_EQ(out[n], 0xA5);
      }
    }
  });
}

TEST(ResamplePathsTest, EveryPathFiltersLikeThePlainLoop) {
  // Destination x sums 1 + x % 6 taps from source pixel x / 2 on, with
  // weights that leave the range now and then.
  const int n = 37;
  const std::vector<std::uint8_t> in = testing::RandomBytes(4 * (n / 2 + 6), 5);
  std::vector<std::int32_t> firsts(n), counts(n);
  std::vector<double> weights;
  for (int x = 0; x < n; ++x) {
    firsts[x] = x / 2;
    counts[x] = 1 + x % 6;
    for (int k = 0; k < counts[x]; ++k) weights.push_back(k % 2 == 0 ? 0.7 : -0.15 * (x % 3));
  }
  std::vector<std::uint8_t> want(4 * n);
  const double* w = weights.data();
  for (int x = 0; x < n; ++x) {
    double sum[2][4] = {};  // even and odd taps
    for (int k = 0; k < counts[x]; ++k, ++w) {
      for (int b = 0; b < 4; ++b) sum[k % 2][b] += *w * in[4 * (firsts[x] + k) + b];
    }
    for (int b = 0; b < 4; ++b) {
      const double level = std::floor(sum[0][b] + sum[1][b] + 0.5);
      want[4 * x + b] = static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
    }
  }
  testing::ForEachVersion(Choice(), [&] {
    std::vector<std::uint8_t> out(4 * n);
    FilterRow4(in.data(), firsts.data(), counts.data(), weights.data(), n, out.data());
    EXPECT_EQ(out, want);
  });
}

TEST(ResamplePathsTest, EveryPathAveragesAcrossLikeIntegerDivision) {
  // As in a resize of a source of width x height pixels: each destination
  // pixel's overlaps sum to the width, every column sum is at most 255 times
  // the height, and the total is width x height.
  struct Source {
    std::uint32_t width, height;
  };
  std::mt19937 random(11);
  for (Source source :
       {Source{5, 1}, Source{6, 2}, Source{7, 6}, Source{32767, 3}, Source{16000, 32766}}) {
    const std::uint64_t total = std::uint64_t{source.width} * source.height;
    // Row lengths that fill no vector evenly, and one over a hundred.
    for (const auto& row : {std::pair{3, 1}, {4, 2}, {3, 7}, {4, 7}, {3, 101}, {4, 101}}) {
      // Plain variables, not a structured binding: the lambda below uses
      // them, and clang 14 cannot capture bindings.
      const int bytes = row.first, n = row.second;
      SCOPED_TRACE(total * 10000 + n * 10 + bytes);
      // Pixels 0..63 take one column, whose sums lie on and around exact
      // levels and exact halves; the others take 1 to 5 columns.
      std::vector<std::int32_t> firsts(n), counts(n);
      std::vector<std::uint32_t> overlaps;
      std::vector<std::uint32_t> columns(std::size_t(n + 5) * bytes + 1, 0);
      for (std::uint32_t& c : columns) c = random() % (255 * source.height + 1);
      columns.back() = 0x7FFFFFFF;  // the spare value past the end
      for (int x = 0; x < n; ++x) {
        firsts[x] = x;
        counts[x] = x < 64 ? 1 : 1 + x % 5;
        std::uint32_t left = source.width;
        for (int k = 0; k < counts[x]; ++k) {
          const std::uint32_t share =
              k + 1 == counts[x] ? left : 1 + random() % (left - (counts[x] - k - 1));
          overlaps.push_back(share);
          left -= share;
        }
        for (int c = 0; x < 64 && c < bytes; ++c) {
          const std::uint32_t h = source.height,
                              near[6] = {0, h / 2, h / 2 - 1, h / 2 + 1, h - 1, 1};
          columns[x * bytes + c] =
              std::min(std::uint32_t(random() % 255) * h + near[(x + c) % 6], 255 * h);
        }
      }
      testing::ForEachVersion(Choice(), [&] {
        std::vector<std::uint8_t> out(std::size_t(n + 2) * bytes, 0xA5);
        const AcrossTaps taps = PairTaps(firsts.data(), counts.data(), overlaps.data(), n, bytes);
        // The same row again as the second of two, whose sums run the other
        // way: both must come out as if alone.
        std::vector<std::uint32_t> reversed(columns.rbegin() + 1, columns.rend());
        reversed.push_back(columns.back());
        std::vector<std::uint8_t> second(out.size(), 0xA5);
        AverageAcross(columns.data(), bytes, taps, n, total, out.data());
        std::vector<std::uint8_t> first(out.size(), 0xA5), alone(out.size(), 0xA5);
        AverageAcross(columns.data(), bytes, taps, n, total, first.data(), reversed.data(),
                      second.data());
        EXPECT_EQ(first, out);
        AverageAcross(reversed.data(), bytes, taps, n, total, alone.data());
        EXPECT_EQ(second, alone);
        const std::uint32_t* w = overlaps.data();
        for (int x = 0; x < n; ++x) {
          std::uint64_t sum[3] = {0, 0, 0};
          for (int k = 0; k < counts[x]; ++k, ++w) {
            for (int c = 0; c < 3; ++c) sum[c] += *w * std::uint64_t{columns[(x + k) * bytes + c]};
          }
          for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(out[x * bytes + c], (2 * sum[c] + total) / (2 * total)) << x;
          }
          if (bytes == 4) {
            ASSERT_EQ(out[x * 4 + 3], 0);
          }
        }
        // Nothing past the row.
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + n * bytes, out.end()),
                  std::vector<std::uint8_t>(2 * bytes, 0xA5));
      });
    }
  }
}

// ---- The resize against a plain double-precision two-pass transcription.

double Mitchell(double x) {
  const double B = 1.0 / 3, C = 1.0 / 3;
  x = std::fabs(x);
  if (x < 1)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + 6 - 2 * B) / 6;
  if (x < 2) {
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + 8 * B +
            24 * C) /
           6;
  }
  return 0;
}

// Weights w[i][j] of source position j for destination position i.
using Weights = std::vector<std::vector<double>>;

Weights MitchellWeights(int source, int length) {
  const double scale = double(length) / source, squeeze = std::min(scale, 1.0);
  Weights w(length, std::vector<double>(source, 0.0));
  for (int i = 0; i < length; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    double sum = 0;
    for (int j = 0; j < source; ++j) sum += w[i][j] = Mitchell((j - centre) * squeeze);
    for (double& v : w[i]) v /= sum;
  }
  return w;
}

// Destination i covers [i, i + 1) * source / length of the source axis.
Weights AreaWeights(int source, int length) {
  Weights w(length, std::vector<double>(source, 0.0));
  for (int i = 0; i < length; ++i) {
    const double begin = double(i) * source / length, end = double(i + 1) * source / length;
    for (int j = 0; j < source; ++j) {
      w[i][j] = std::max(0.0, std::min(end, j + 1.0) - std::max(begin, double(j))) / (end - begin);
    }
  }
  return w;
}

// One pass over `channels` bytes per pixel along x (across) or y (down);
// rounded (halves up) and clamped when `round`.
std::vector<double> Pass(const std::vector<double>& in, int width, int height, int channels,
                         const Weights& w, bool across, bool round) {
  const int out_width = across ? int(w.size()) : width;
  const int out_height = across ? height : int(w.size());
  std::vector<double> out(std::size_t(out_width) * out_height * channels);
  for (int y = 0; y < out_height; ++y) {
    for (int x = 0; x < out_width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int i = across ? x : y;
        double sum = 0;
        for (std::size_t j = 0; j < w[i].size(); ++j) {
          const int sx = across ? int(j) : x, sy = across ? y : int(j);
          sum += w[i][j] * in[(std::size_t(sy) * width + sx) * channels + c];
        }
        out[(std::size_t(y) * out_width + x) * channels + c] =
            round ? std::clamp(std::floor(sum + 0.5), 0.0, 255.0) : sum;
      }
    }
  }
  return out;
}

struct ResizeCase {
  int width, height, new_width, new_height;
};

class ResizeAgainstPlainTest : public ::testing::TestWithParam<ResizeCase> {};

// Pictures as the image store keeps them: rows of `bytes` channel bytes a
// pixel, padded to a multiple of four bytes, the top row last in memory.
struct BottomUp {
  int width, height, bytes, stride;
  std::vector<std::uint8_t> bits;

  BottomUp(int w, int h, int b, std::uint8_t fill)
      : width(w),
        height(h),
        bytes(b),
        stride((w * b + 3) / 4 * 4),
        bits(std::size_t(stride) * h, fill) {}
  std::uint8_t* Row(int y) { return bits.data() + std::size_t(height - 1 - y) * stride; }
  Plane Rows() { return {Row(0), -std::ptrdiff_t{stride}}; }

  // The colour bytes, top row first, `bytes` per pixel exactly as stored.
  std::vector<std::uint8_t> Stored() {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < height; ++y) out.insert(out.end(), Row(y), Row(y) + width * bytes);
    return out;
  }
};

// 32 bits: the Mitchell filter on all four bytes, rows then columns, each
// pass rounded. 24 bits: the area average of the colour bytes, rounded once.
TEST_P(ResizeAgainstPlainTest, WithinOneLevelOfDoublePrecision) {
  const ResizeCase c = GetParam();
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    const int bytes = depth / 8;
    BottomUp picture(c.width, c.height, bytes, 0);
    // Smooth areas and sharp edges: random blocks of 3 x 3 pixels.
    std::mt19937 random(c.width * 31 + c.height);
    std::vector<std::uint8_t> blocks(std::size_t(c.width / 3 + 1) * (c.height / 3 + 1) * 4);
    for (std::uint8_t& b : blocks) b = static_cast<std::uint8_t>(random() % 4 * 85);
    for (int y = 0; y < c.height; ++y) {
      std::uint8_t* row = picture.Row(y);
      for (int x = 0; x < c.width; ++x) {
        for (int b = 0; b < bytes; ++b) {
          row[x * bytes + b] = blocks[(std::size_t(y / 3) * (c.width / 3 + 1) + x / 3) * 4 + b];
        }
      }
    }
    const std::vector<std::uint8_t> source = picture.Stored();
    std::vector<double> levels(source.begin(), source.end());

    std::vector<double> want;
    if (depth == 32) {
      std::vector<double> mid = levels;
      if (c.new_width != c.width) {
        mid = Pass(levels, c.width, c.height, 4, MitchellWeights(c.width, c.new_width), true, true);
      }
      want = mid;
      if (c.new_height != c.height) {
        want = Pass(mid, c.new_width, c.height, 4, MitchellWeights(c.height, c.new_height), false,
                    true);
      }
    } else {
      const std::vector<double> mid =
          Pass(levels, c.width, c.height, 3, AreaWeights(c.width, c.new_width), true, false);
      want = Pass(mid, c.new_width, c.height, 3, AreaWeights(c.height, c.new_height), false, true);
    }

    testing::ForEachVersion(Choice(), [&] {
      BottomUp resized(c.new_width, c.new_height, bytes, 0xA5);
      ASSERT_TRUE(depth == 32 ? MitchellPlanes(picture.Rows(), c.width, c.height, resized.Rows(),
                                               c.new_width, c.new_height)
                              : AveragePlanes(picture.Rows(), c.width, c.height, resized.Rows(),
                                              c.new_width, c.new_height, 3));
      const std::vector<std::uint8_t> got = resized.Stored();
      ASSERT_EQ(got.size(), want.size());
      int worst = 0;
      for (std::size_t i = 0; i < got.size(); ++i) {
        worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
      }
      EXPECT_LE(worst, 1);
      // Nothing is written to the padding after each 24-bit row.
      for (int y = 0; y < resized.height && depth == 24; ++y) {
        for (int i = 3 * resized.width; i < resized.stride; ++i) {
          ASSERT_EQ(resized.Row(y)[i], 0xA5);
        }
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndScales, ResizeAgainstPlainTest,
    ::testing::Values(ResizeCase{350, 300, 115, 86},  // the viewer's reduction, smaller
                      ResizeCase{97, 61, 31, 20}, ResizeCase{64, 64, 63, 65},
                      ResizeCase{23, 17, 71, 40},  // enlarging
                      ResizeCase{40, 30, 40, 11},  // one axis only
                      ResizeCase{40, 30, 13, 30}, ResizeCase{1, 9, 5, 3}, ResizeCase{9, 1, 2, 4}));

}  // namespace
}  // namespace mirelight::resample
