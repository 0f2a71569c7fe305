#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "processing/processing.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

struct ShiftRecord {
  std::int32_t shift;
  std::int32_t percent;
  std::int64_t sum;
  float score;
  bool summed;
};

struct SearchResult {
  std::vector<ShiftRecord> shifts;
  std::int32_t period;
  std::int32_t final_percent;
};

void Record(void* context, std::int32_t shift, std::int32_t percent, std::int64_t sum, float score,
            bool summed) {
  static_cast<std::vector<ShiftRecord>*>(context)->push_back({shift, percent, sum, score, summed});
}

// Runs the search on `pixels` (width x height) with DetectedPeriod preset to
// `previous`, recording every shift.
SearchResult Search(std::vector<Pixel> pixels, int width, int height, std::int32_t previous = 0) {
  SearchResult result;
  SearchValues shared;
  shared.DetectedPeriod = previous;
  shared.ProgressPercent = 100;
  SearchTrace trace;
  trace.on_shift = Record;
  trace.context = &result.shifts;
  ImageDescriptor source{pixels.data(), static_cast<std::int16_t>(width),
                         static_cast<std::int16_t>(height), 24};
  FindRepeatPeriod(source, shared, &trace);
  result.period = shared.DetectedPeriod;
  result.final_percent = shared.ProgressPercent;
  return result;
}

std::vector<Pixel> GreyRow(const std::vector<int>& levels) {
  std::vector<Pixel> row;
  for (int level : levels) row.push_back(static_cast<Pixel>(level) * 0x010101u);
  return row;
}

std::vector<std::int32_t> Percents(const SearchResult& r) {
  std::vector<std::int32_t> out;
  for (const ShiftRecord& s : r.shifts) out.push_back(s.percent);
  return out;
}

TEST(FindRepeatPeriod, PublishesProgressAtEveryShift) {
  struct Case {
    int width;
    std::int32_t first_shift;
    std::vector<std::int32_t> percents;
  };
  const std::vector<Case> cases = {
      {16, 1, {0, 33, 66, 100}},
      {100, 6, {0, 5, 10, 15, 21, 26, 31, 36, 42, 47, 52, 57, 63, 68, 73, 78, 84, 89, 94, 100}},
      {4, 0, {0, 100}},
      {15, 0, {0, 33, 66, 100}},
      {3, 0, {100}},  // a single shift: the formula would divide by zero
      {1, 0, {100}},
  };
  for (const Case& c : cases) {
    SearchResult r = Search(std::vector<Pixel>(c.width, 0), c.width, 1);
    EXPECT_EQ(Percents(r), c.percents) << "width " << c.width;
    ASSERT_FALSE(r.shifts.empty());
    EXPECT_EQ(r.shifts.front().shift, c.first_shift);
    EXPECT_EQ(r.final_percent, 100);
  }
}

TEST(FindRepeatPeriod, SumsScoresAndChoices) {
  struct Case {
    const char* name;
    std::vector<int> levels;  // one grey row, W = 16
    std::vector<std::int64_t> sums;
    std::vector<float> scores;
    std::int32_t period;
  };
  const std::vector<Case> cases = {
      {"alternating: the true period scores 0 and is never taken",
       {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
       {45, 0, 39, 0},
       {static_cast<float>(45.0 / 14.0), 0.0f, 3.9f, 0.0f},
       1},
      {"step",
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
       {3, 6, 9, 12},
       {static_cast<float>(3.0 / 14.0), 0.5f, 0.9f, 1.5f},
       1},
      {"a tie keeps the smaller shift",
       {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1},
       {21, 18, 18, 15},
       {1.5f, 1.5f, 1.8f, 1.875f},
       1},
      {"a later, smaller score replaces the first",
       {0, 10, 20, 0, 10, 20, 0, 10, 20, 0, 10, 20, 0, 10, 20, 5},
       {585, 555, 15, 465},
       {static_cast<float>(585.0 / 14.0), 46.25f, 1.5f, 58.125f},
       3},
  };
  for (const Case& c : cases) {
    SearchResult r = Search(GreyRow(c.levels), 16, 1);
    ASSERT_EQ(r.shifts.size(), 4u) << c.name;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(r.shifts[i].shift, i + 1) << c.name;
      EXPECT_EQ(r.shifts[i].sum, c.sums[i]) << c.name << " shift " << i + 1;
      EXPECT_EQ(r.shifts[i].score, c.scores[i]) << c.name << " shift " << i + 1;
    }
    EXPECT_EQ(r.period, c.period) << c.name;
  }
}

TEST(FindRepeatPeriod, WithoutAcceptanceKeepsThePreviousPeriod) {
  // Single-colour images and widths below 4 score 0 everywhere.
  struct Case {
    int width, height;
    std::int32_t previous;
  };
  for (const Case c : {Case{64, 8, 0}, Case{64, 8, 37}, Case{3, 5, 200}, Case{1, 1, 9}}) {
    SearchResult r =
        Search(std::vector<Pixel>(c.width * c.height, 0x00123456u), c.width, c.height, c.previous);
    EXPECT_EQ(r.period, c.previous) << c.width;
    EXPECT_EQ(r.final_percent, 100);
  }
}

TEST(FindRepeatPeriod, ScansEveryOtherRowButDividesByTheFullHeight) {
  const std::vector<int> row0 = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<Pixel> noise(16);
  for (int x = 0; x < 16; ++x) noise[x] = (x * 0x9E3779B1u) & 0xFFFFFFu;
  struct Case {
    int height;
    std::vector<std::vector<Pixel>> rows;
  };
  std::vector<Pixel> flat(16, 0);
  // Row 1 holds noise that must have no influence; row 2 repeats row 0.
  const std::vector<Case> cases = {
      {1, {GreyRow(row0)}},
      {2, {GreyRow(row0), noise}},
      {3, {GreyRow(row0), noise, GreyRow(row0)}},
  };
  for (const Case& c : cases) {
    std::vector<Pixel> pixels;
    for (const auto& row : c.rows) pixels.insert(pixels.end(), row.begin(), row.end());
    SearchResult r = Search(pixels, 16, c.height);
    const int scanned = (c.height + 1) / 2;
    for (int i = 0; i < 4; ++i) {
      const std::int64_t sum = 3 * (i + 1) * scanned;
      EXPECT_EQ(r.shifts[i].sum, sum) << "H " << c.height;
      EXPECT_EQ(r.shifts[i].score,
                static_cast<float>(static_cast<double>(sum) / (c.height * (16.0 - 2 * (i + 1)))));
    }
  }
}

TEST(FindRepeatPeriod, IgnoresTopBytes) {
  auto pattern = testing::MakeStereogram(64, 9, 11, {20, 2, 40, 7}, 2, 5);
  auto marked = pattern;
  testing::DotRandom random(77);
  for (Pixel& p : marked) p |= random.Next() & 0xFF000000u;
  SearchResult plain = Search(pattern, 64, 9);
  SearchResult with_top = Search(marked, 64, 9);
  ASSERT_EQ(plain.shifts.size(), with_top.shifts.size());
  for (std::size_t i = 0; i < plain.shifts.size(); ++i) {
    EXPECT_EQ(plain.shifts[i].sum, with_top.shifts[i].sum);
  }
  EXPECT_EQ(plain.period, with_top.period);
}

TEST(FindRepeatPeriod, ChannelsAreSummedSeparately) {
  // (0,1,0) against (0,0,255): a whole-word difference would give 1, the
  // channel differences give 1 + 255.
  std::vector<Pixel> row(16, 0);
  row[0] = 0x000100u;
  row[1] = 0x0000FFu;
  SearchResult r = Search(row, 16, 1);
  EXPECT_EQ(r.shifts[0].sum, 256 + 255);  // pairs (0,1) and (1,2)
}

TEST(FindRepeatPeriod, ScoresThatTieAsFloatsKeepTheSmallerShift) {
  // W = 64, shifts 4 to 16. Scanned rows hold one blue pixel on black:
  //  - at column 32 ("centre"), level v: 2v in every shift's sum;
  //  - at column 4 ("edge"), level v: 2v at shift 4, v at every later shift.
  // With centre total C and edge total E, sum4 = C + 2E, sum5..16 = C + E.
  // For C = 26E - 2 shift 5's exact quotient is smaller than shift 4's by a
  // relative 1 / (378 E), far below float precision for large E, while every
  // shift from 6 on scores clearly higher (C > 12E). As floats, shifts 4 and
  // 5 tie, so shift 4 must stay; a search comparing doubles would take 5.
  for (int edge_rows = 1100; edge_rows < 1200; ++edge_rows) {
    const std::int64_t edge_total = 255LL * edge_rows;
    const std::int64_t centre_levels = 13 * edge_total - 1;  // C / 2
    const int centre_rows = static_cast<int>((centre_levels + 254) / 255);
    const int height = 2 * (edge_rows + centre_rows);
    const double d4 = height * 56.0, d5 = height * 54.0;
    const std::int64_t sum4 = 2 * centre_levels + 2 * edge_total;
    const std::int64_t sum5 = 2 * centre_levels + edge_total;
    if (static_cast<float>(sum4 / d4) != static_cast<float>(sum5 / d5)) continue;
    ASSERT_LT(sum5 / d5, sum4 / d4);

    std::vector<Pixel> pixels(64 * static_cast<std::size_t>(height), 0);
    std::int64_t left = centre_levels;
    for (int r = 0; r < edge_rows + centre_rows; ++r) {
      Pixel* row = pixels.data() + static_cast<std::size_t>(2 * r) * 64;
      if (r < edge_rows) {
        row[4] = 255;
      } else {
        const std::int64_t v = left < 255 ? left : 255;
        row[32] = static_cast<Pixel>(v);
        left -= v;
      }
    }
    SearchResult r = Search(pixels, 64, height);
    ASSERT_EQ(r.shifts[0].sum, sum4);
    ASSERT_EQ(r.shifts[1].sum, sum5);
    EXPECT_EQ(r.shifts[0].score, r.shifts[1].score);
    EXPECT_EQ(r.period, 4);
    return;
  }
  FAIL() << "no float tie in the range tried";
}

TEST(FindRepeatPeriod, FindsThePeriodOfAStereogram) {
  struct Case {
    int width, height, period;
    testing::Dots dots;
  };
  for (const Case c :
       {Case{320, 200, 48, testing::Dots::kColour}, Case{641, 101, 90, testing::Dots::kGrey},
        Case{160, 3, 31, testing::Dots::kBlackWhite}}) {
    auto pixels = testing::MakeStereogram(c.width, c.height, c.period,
                                          {c.width / 3, c.height / 4, c.width / 2, c.height / 2}, 3,
                                          42, c.dots);
    EXPECT_EQ(Search(pixels, c.width, c.height).period, c.period) << c.width;
  }
}

TEST(FindRepeatPeriod, SumsOfLargeImagesDoNotWrap) {
  // Black-and-white dots, 400 x 32767: at the lowest shift 16384 rows x 375
  // pairs of mean 382.5 pass 2^31; a wrapped sum would score below zero and
  // win.
  const int width = 400, height = 32767, period = 60;
  auto pixels = testing::MakeStereogram(width, height, period, {150, 9000, 250, 20000}, 8, 9,
                                        testing::Dots::kBlackWhite);
  std::int64_t lowest_sum = 0;  // shift 25, which the search may drop before its last row
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x + 25 < width; ++x) {
      lowest_sum += (pixels[y * width + x] != pixels[y * width + x + 25]) ? 765 : 0;
    }
  }
  ASSERT_GT(lowest_sum, std::int64_t{1} << 31);
  SearchResult r = Search(pixels, width, height);
  EXPECT_EQ(r.period, period);
}

}  // namespace
}  // namespace mirelight

namespace mirelight {
namespace {

TEST(FindRepeatPeriod, ProgressFollowsTheWorkAsItIsDone) {
  // A narrow, tall image: every shift fits in one pass over the rows, which
  // takes a while. A reader polling ProgressPercent (as the progress window
  // does) must see values between 0 and 100 while the search runs, not 100
  // from the start.
  const int width = 1024, height = 32000;
  std::vector<Pixel> pixels = testing::MakeStereogram(width, height, 100, {0, 0, 0, 0}, 0, 8);
  ImageDescriptor source{pixels.data(), width, height, 24};
  SearchValues shared;
  shared.ProgressPercent = -1;
  std::atomic<bool> done{false};
  std::set<std::int32_t> seen;
  std::thread reader([&] {
    while (!done.load()) seen.insert(shared.ProgressPercent.load());
  });
  FindRepeatPeriod(source, shared);
  done = true;
  reader.join();
  std::set<std::int32_t> between;
  for (std::int32_t v : seen) {
    if (v > 0 && v < 100) between.insert(v);
  }
  EXPECT_GE(between.size(), 3u);
  EXPECT_EQ(shared.ProgressPercent, 100);
}

}  // namespace
}  // namespace mirelight
