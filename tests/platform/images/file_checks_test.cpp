// The looks at a JPEG's, an icon's and a bitmap's bytes before a decode
// (platform/images/file_checks.h) on hostile files and the nearest
// legitimate ones.
#include "platform/images/file_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/images/formats/picture_check.h"
#include "tests/support/hostile_files.h"
#include "tests/support/library_fixtures.h"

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

TEST(PictureChecks, ThePictureReadersSeeOnlyJpegsWhoseDataCanHoldTheirBlocks) {
  const std::vector<std::uint32_t> grey(64 * 64, 0x808080);
  const Bytes sequential = testing::EncodeJpeg(grey, 64, 64, 75, false);
  const Bytes restarts = testing::EncodeJpeg(grey, 64, 64, 75, {.restart_interval = 1});
  const Bytes progressive = testing::FlatProgressiveJpeg(64, 64);
  for (const Bytes* jpeg : {&sequential, &restarts, &progressive}) {
    EXPECT_TRUE(platform::JpegDataHoldsTheFrame(jpeg->data(), jpeg->size()));
    EXPECT_EQ(platform::CheckPictureFile(jpeg->data(), jpeg->size()).format,
              platform::PictureFormat::kJpeg);
  }
  // The same data under a frame of 1024 x 1024: 4096 blocks of each chroma
  // component, more than the data have bits.
  const Bytes larger = testing::WithFrameSize(sequential, 0xC0, 1024, 1024);
  EXPECT_FALSE(platform::JpegDataHoldsTheFrame(larger.data(), larger.size()));
  EXPECT_EQ(platform::CheckPictureFile(larger.data(), larger.size()).format,
            platform::PictureFormat::kNone);
  // Arithmetic coding gives no such bound; a frame without a scan holds nothing.
  const Bytes arithmetic = testing::EncodeJpeg(grey, 64, 64, 75, {.arithmetic = true});
  EXPECT_FALSE(platform::JpegDataHoldsTheFrame(arithmetic.data(), arithmetic.size()));
  const Bytes no_scan(
      sequential.begin(),
      sequential.begin() + static_cast<std::ptrdiff_t>(testing::LastScanStart(sequential)));
  EXPECT_FALSE(platform::JpegDataHoldsTheFrame(no_scan.data(), no_scan.size()));
}

TEST(IconLimits, EveryImageWithinTheFileIsChecked) {
  using platform::IconWithinLimits;
  struct Case {
    const char* name;
    Bytes bytes;
    bool within;
  };
  Bytes second = testing::IconAnnouncing(16, 16);
  // A second directory entry, pointing at a header of 40000 x 40000 after the first image.
  second[4] = 2;
  const Bytes big = testing::IconAnnouncing(40000, 40000);
  second.insert(second.begin() + 22, {0, 0, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 78, 0, 0, 0});
  second[6 + 12] = 38;  // the first image moves past the second entry
  second.insert(second.end(), big.begin() + 22, big.end());
  Bytes outside = testing::IconAnnouncing(40000, 40000);
  outside[6 + 12] = 0xF0;  // the image starts past the end of the file
  const Case cases[] = {
      {"256 x 256", testing::IconAnnouncing(256, 256), true},
      {"32767 x 16383", testing::IconAnnouncing(32767, 16383), true},
      {"40000 x 40000", testing::IconAnnouncing(40000, 40000), false},
      {"32767 x 32767", testing::IconAnnouncing(32767, 32767), false},
      {"a second image of 40000 x 40000", second, false},
      {"an image outside the file", outside, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IconWithinLimits(c.bytes.data(), c.bytes.size()), c.within) << c.name;
  }
}

TEST(IconChecks, TheDirectoryAndEveryImageLieWithinTheFile) {
  using platform::IconEntriesWithinFile;
  struct Case {
    const char* name;
    Bytes bytes;
    bool within;
  };
  const Bytes whole = testing::IconClaimingEntries(1, 0);
  Bytes long_entry = whole;
  long_entry[6 + 10] = 1;  // the image's bytes reach past the end
  Bytes rows_missing = whole;
  rows_missing.resize(rows_missing.size() - 64 - 1);  // the mask and a byte of the colours
  rows_missing[6 + 8] = static_cast<std::uint8_t>(rows_missing.size() - 22);
  rows_missing[6 + 9] = static_cast<std::uint8_t>((rows_missing.size() - 22) >> 8);
  const Case cases[] = {
      {"one whole image", whole, true},
      {"no entries", testing::IconClaimingEntries(0, 0), false},
      {"a directory past the end", testing::IconClaimingEntries(55107, 4100), false},
      {"an image past the end", long_entry, false},
      {"an image without all its colour rows", rows_missing, false},
      {"images announcing rows they do not hold", testing::IconOfManyEntries(3, 64, 64), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IconEntriesWithinFile(c.bytes.data(), c.bytes.size()), c.within) << c.name;
  }
  // Without its mask rows the image still holds its colours.
  Bytes no_mask = whole;
  no_mask.resize(no_mask.size() - 64);
  no_mask[6 + 8] = static_cast<std::uint8_t>(no_mask.size() - 22);
  no_mask[6 + 9] = static_cast<std::uint8_t>((no_mask.size() - 22) >> 8);
  EXPECT_TRUE(IconEntriesWithinFile(no_mask.data(), no_mask.size()));
}

TEST(PictureChecks, UncompressedBitmapRowsLieWithinTheFile) {
  // 13 x 7 at 24 bits: rows of 39 bytes padded to 40, the last one's padding
  // at the very end.
  const Bytes bmp = testing::ReadFileBytes(std::string(MIRELIGHT_FIXTURE_DIR) + "/own/bmp_24.bmp");
  ASSERT_EQ(bmp.size(), 54u + 7 * 40);
  for (const std::size_t cut : {0, 1, 2, 40}) {
    EXPECT_EQ(platform::CheckPictureFile(bmp.data(), bmp.size() - cut).format,
              cut <= 1 ? platform::PictureFormat::kBmp : platform::PictureFormat::kNone)
        << cut;
  }
}

}  // namespace
}  // namespace mirelight
