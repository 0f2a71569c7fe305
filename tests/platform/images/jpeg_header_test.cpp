// The walk over a JPEG's markers (platform/images/formats/jpeg_header.h) on
// hostile streams and the nearest legitimate ones.
#include "platform/images/formats/jpeg_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/hostile_files.h"

namespace mirelight {
namespace {

using mirelight::testing::Bytes;

TEST(JpegLimits, TheScanLimitFollowsTheAnnouncedSize) {
  const struct {
    int width, height, scans;
  } cases[] = {
      {1, 1, 500}, {640, 480, 500}, {1000, 1000, 400}, {4000, 3000, 33}, {32767, 32767, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MaxJpegScans(c.width, c.height), c.scans) << c.width << "x" << c.height;
  }
}

TEST(JpegLimits, ScansAreCountedAsTheDecoderFindsThem) {
  using platform::JpegWithinLimits;
  const Bytes plain = testing::FlatProgressiveJpeg(32, 32);
  EXPECT_TRUE(JpegWithinLimits(plain.data(), plain.size()));
  // Scans after the end-of-image marker are never decoded.
  Bytes after_end = plain;
  const Bytes many = testing::ManyScanJpeg(32, 32, platform::MaxJpegScans(32, 32) + 1);
  after_end.insert(after_end.end(), many.begin() + 2, many.end());
  EXPECT_TRUE(JpegWithinLimits(after_end.data(), after_end.size()));
  // Stray bytes between the segments are skipped as the decoder skips them.
  Bytes stray = many;
  stray.insert(stray.begin() + 2, {0x00, 0x12, 0xFF, 0xFF});
  EXPECT_FALSE(JpegWithinLimits(stray.data(), stray.size()));
  // A file cut anywhere is walked to its end without reading past it.
  for (std::size_t size = 0; size <= plain.size(); ++size) {
    const Bytes cut(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_TRUE(JpegWithinLimits(cut.data(), cut.size())) << size;
  }
}

TEST(JpegLimits, OneWalkFindsTheFrameAndBothAnswers) {
  const Bytes plain = testing::FlatProgressiveJpeg(32, 16);
  const platform::JpegFacts facts = platform::JpegFileCheck(plain.data(), plain.size());
  EXPECT_TRUE(facts.within_limits);
  EXPECT_TRUE(facts.data_hold_the_frame);
  EXPECT_EQ(facts.width, 32);
  EXPECT_EQ(facts.height, 16);
  const Bytes many = testing::ManyScanJpeg(32, 16, platform::MaxJpegScans(32, 16) + 1);
  EXPECT_FALSE(platform::JpegFileCheck(many.data(), many.size()).within_limits);
  const Bytes huge = testing::SequentialJpegAnnouncing(32767, 16383);
  const platform::JpegFacts cut = platform::JpegFileCheck(huge.data(), huge.size());
  EXPECT_TRUE(cut.within_limits);
  EXPECT_FALSE(cut.data_hold_the_frame);
  EXPECT_EQ(cut.width, 32767);
  EXPECT_EQ(cut.height, 16383);
}

}  // namespace
}  // namespace mirelight
