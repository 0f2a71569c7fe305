// Hostile files through LoadSourceImage: each is refused, or loads as a
// picture of the size it announces (or of the rows its data hold); a file the
// loader refuses for a limit is refused by the picture fallback on its own
// too.
#include "tests/support/hostile_files.h"

#include <gtest/gtest.h>

#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/image_store.h"
#include "platform/images/decoders/decoder.h"
#include "platform/images/file_checks.h"
#include "tests/support/library_fixtures.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

using mirelight::testing::Bytes;
using mirelight::testing::WriteTempFile;

class HostileFiles : public ::testing::Test {
 protected:
  void TearDown() override { platform::FreeAllImages(); }
};

TEST_F(HostileFiles, EachIsRefusedOrLoadsAtItsAnnouncedSize) {
  for (const testing::HostileFile& file : testing::HostileFiles(96, 64)) {
    SCOPED_TRACE(file.name);
    const std::string path = WriteTempFile("mirelight_hostile", file.bytes);
    ASSERT_NE(platform::CreateImage(0, 4, 4), nullptr);
    LoadSourceImage(path.c_str());
    EXPECT_EQ(platform::ImageExists(0), file.loads);
    if (file.loads) {
      EXPECT_EQ(platform::ImageWidth(0), file.width);
      EXPECT_EQ(platform::ImageHeight(0), file.height);
    } else if (!file.decoders_only) {
      EXPECT_EQ(LoadPictureFallbackAt(0, path.c_str(), 96, 96), nullptr);
      EXPECT_FALSE(platform::ImageExists(0));
    }
  }
}

TEST_F(HostileFiles, TheFallbackRefusesWhatTheJpegDecoderRefusesForALimit) {
  // A larger picture may have fewer scans: 201 are too many for 2000 x 1000.
  const Bytes files[] = {testing::ManyScanJpeg(64, 64, platform::MaxJpegScans(64, 64) + 1),
                         testing::ManyScanJpeg(2000, 1000, platform::MaxJpegScans(2000, 1000) + 1),
                         testing::JpegAnnouncing(30000, 16000)};
  for (const Bytes& bytes : files) {
    platform::DecodeJob job;
    job.data = bytes.data();
    job.size = bytes.size();
    EXPECT_EQ(platform::kJpegDecoder.accept(job), platform::Verdict::kOverLimit);
    EXPECT_EQ(LoadPictureBytesAt(0, bytes.data(), bytes.size(), 96, 96), nullptr);
  }
  // The same pictures within the limits load by both routes.
  const Bytes within = testing::ManyScanJpeg(64, 64, platform::MaxJpegScans(64, 64));
  EXPECT_NE(LoadPictureBytesAt(0, within.data(), within.size(), 96, 96), nullptr);
  EXPECT_EQ(platform::LoadImageBytes(0, within.data(), within.size()),
            platform::LoadOutcome::kLoaded);
}

// Where each start-of-scan marker of a JPEG begins.
std::vector<std::size_t> ScanStarts(const Bytes& jpeg) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 2; i + 3 < jpeg.size();) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] == 0x00 || (jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7)) {
      ++i;
      continue;
    }
    if (jpeg[i + 1] == 0xD9) break;
    if (jpeg[i + 1] == 0xDA) starts.push_back(i);
    i += 2 + (std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
  }
  return starts;
}

// The file loader's picture of `bytes` as top-down words, or nothing.
std::vector<Pixel> Loaded(const Bytes& bytes) {
  if (platform::LoadImageBytes(0, bytes.data(), bytes.size()) != platform::LoadOutcome::kLoaded)
    return {};
  std::vector<Pixel> pixels(std::size_t(platform::ImageWidth(0)) * platform::ImageHeight(0));
  platform::GetImagePixels(0, pixels.data());
  return pixels;
}

Bytes Cut(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST_F(HostileFiles, ADamagedJpegIsTheLinesItsDataHold) {
  constexpr int kWidth = 64, kHeight = 128;
  const std::vector<std::uint32_t> noise = testing::RandomWords(kWidth * kHeight, 11);
  const std::size_t row = kWidth;

  // Sequential: the lines before the end of the data, exactly as the whole
  // file gives them.
  const Bytes sequential = testing::EncodeJpeg(noise, kWidth, kHeight, 90, false);
  const std::vector<Pixel> whole = Loaded(sequential);
  ASSERT_EQ(whole.size(), row * kHeight);
  const std::vector<Pixel> half = Loaded(Cut(sequential, sequential.size() / 2));
  ASSERT_EQ(half.size() % row, 0u);
  EXPECT_GT(half.size(), row * 16);
  EXPECT_LT(half.size(), row * (kHeight - 16));
  EXPECT_TRUE(std::equal(half.begin(), half.end(), whole.begin()));
  // Its header and nothing of its data: no picture.
  EXPECT_TRUE(Loaded(Cut(sequential, ScanStarts(sequential).front() + 20)).empty());

  // Progressive, cut in its first scan: the lines of the first scan's data,
  // as the file cut after its first scan gives them; cut in a later scan:
  // every line.
  const Bytes progressive = testing::EncodeJpeg(noise, kWidth, kHeight, 90, true);
  const std::vector<std::size_t> scans = ScanStarts(progressive);
  ASSERT_GE(scans.size(), 3u);
  const std::vector<Pixel> first_scan = Loaded(Cut(progressive, scans[1]));
  ASSERT_EQ(first_scan.size(), row * kHeight);
  const std::vector<Pixel> in_first = Loaded(Cut(progressive, (scans[0] + scans[1]) / 2));
  ASSERT_EQ(in_first.size() % row, 0u);
  EXPECT_GT(in_first.size(), 0u);
  EXPECT_LT(in_first.size(), row * (kHeight - 16));
  EXPECT_TRUE(std::equal(in_first.begin(), in_first.end(), first_scan.begin()));
  EXPECT_EQ(Loaded(Cut(progressive, (scans[2] + scans[3]) / 2)).size(), row * kHeight);

  // Restart markers after every MCU, and arithmetic coding: whole, and cut
  // in half the lines before the cut.
  for (const testing::JpegCoding coding :
       {testing::JpegCoding{.restart_interval = 1}, testing::JpegCoding{.arithmetic = true}}) {
    SCOPED_TRACE(coding.arithmetic ? "arithmetic" : "restarts");
    const Bytes file = testing::EncodeJpeg(noise, kWidth, kHeight, 90, coding);
    const std::vector<Pixel> full = Loaded(file);
    ASSERT_EQ(full.size(), row * kHeight);
    const std::vector<Pixel> cut = Loaded(Cut(file, file.size() / 2));
    EXPECT_GT(cut.size(), row * 16);
    EXPECT_LT(cut.size(), row * (kHeight - 16));
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), full.begin()));
  }
}

TEST_F(HostileFiles, ATiffWithAStripMissingIsTheRowsBeforeIt) {
  // 16 x 64 in strips of 16 rows, the last two missing: the 32 rows of the
  // first two strips, the top ones, or with the rows running up the bottom
  // ones.
  for (const std::uint16_t orientation : {1, 4}) {
    SCOPED_TRACE(orientation);
    const std::vector<Pixel> whole = Loaded(testing::GreyTiff(16, 64, 16, 8, 1, 4, 0, orientation));
    ASSERT_EQ(whole.size(), 16u * 64);
    const std::vector<Pixel> half = Loaded(testing::GreyTiff(16, 64, 16, 8, 1, 2, 0, orientation));
    ASSERT_EQ(half.size(), 16u * 32);
    const auto kept = orientation == 1 ? whole.begin() : whole.end() - 16 * 32;
    EXPECT_TRUE(std::equal(half.begin(), half.end(), kept));
  }
  // Its first strip missing: no picture.
  EXPECT_TRUE(Loaded(testing::GreyTiff(16, 64, 16, 8, 1, 0)).empty());
}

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

TEST(GifFirstImage, EndsAfterTheFirstImageData) {
  using platform::GifFirstImageLength;
  const Bytes one = testing::ManyFrameGif(5, 3, 1);
  const Bytes many = testing::ManyFrameGif(5, 3, 1000);
  // Header, screen and a two-colour table, then one frame of 15 bytes.
  EXPECT_EQ(GifFirstImageLength(one.data(), one.size()), one.size() - 1);
  EXPECT_EQ(GifFirstImageLength(many.data(), many.size()), one.size() - 1);
  for (std::size_t size = 0; size < one.size() - 1; ++size) {
    EXPECT_EQ(GifFirstImageLength(one.data(), size), size) << size;
  }
}

// An enhanced metafile of a header record and the given records, then the
// end-of-file record.
Bytes Emf(const std::vector<Bytes>& records) {
  Bytes body;
  for (const Bytes& record : records) body.insert(body.end(), record.begin(), record.end());
  Bytes eof;
  testing::PutLe32(eof, 14);
  testing::PutLe32(eof, 20);
  for (int i = 0; i < 3; ++i) testing::PutLe32(eof, 0);
  body.insert(body.end(), eof.begin(), eof.end());
  Bytes emf;
  testing::PutLe32(emf, 1);
  testing::PutLe32(emf, 88);
  for (const std::uint32_t v : {0u, 0u, 96u, 48u, 0u, 0u, 2540u, 1270u}) testing::PutLe32(emf, v);
  testing::PutLe32(emf, 0x464D4520u);  // " EMF"
  testing::PutLe32(emf, 0x10000);
  testing::PutLe32(emf, static_cast<std::uint32_t>(88 + body.size()));
  testing::PutLe32(emf, static_cast<std::uint32_t>(records.size() + 2));
  while (emf.size() < 88) emf.push_back(0);
  emf.insert(emf.end(), body.begin(), body.end());
  return emf;
}

// An enhanced metafile record: type, length (counted from the values), values.
Bytes EmfRecord(std::uint32_t type, const std::vector<std::uint32_t>& values,
                std::uint32_t length = 0) {
  Bytes record;
  testing::PutLe32(record, type);
  testing::PutLe32(record,
                   length != 0 ? length : static_cast<std::uint32_t>(8 + 4 * values.size()));
  for (const std::uint32_t v : values) testing::PutLe32(record, v);
  return record;
}

TEST(PictureChecks, EnhancedMetafileRecordsAreWalked) {
  using platform::CheckPictureFile;
  using platform::PictureFormat;
  const std::vector<std::uint32_t> bounds = {0, 0, 9, 9};
  struct Case {
    const char* name;
    Bytes bytes;
    bool within;
  };
  std::vector<Case> cases;
  cases.push_back({"a rectangle", Emf({EmfRecord(43, bounds)}), true});
  cases.push_back(
      {"a polyline of its two points", Emf({EmfRecord(4, {0, 0, 9, 9, 2, 0, 0, 9, 9})}), true});
  cases.push_back({"a polyline of more points than it holds",
                   Emf({EmfRecord(4, {0, 0, 9, 9, 1000, 0, 0, 9, 9})}), false});
  cases.push_back({"a polypolyline whose counts exceed its points",
                   Emf({EmfRecord(7, {0, 0, 9, 9, 1, 2, 5000, 0, 0, 9, 9})}), false});
  cases.push_back({"a record of 4 bytes", Emf({EmfRecord(43, bounds, 4)}), false});
  cases.push_back({"a record of 2^31 bytes", Emf({EmfRecord(43, bounds, 0x80000000u)}), false});
  cases.push_back(
      {"a record of a length not a multiple of 4", Emf({EmfRecord(43, bounds, 22)}), false});
  cases.push_back({"more records than allowed",
                   Emf(std::vector<Bytes>(platform::kMaxEmfRecords, EmfRecord(43, bounds))),
                   false});
  Bytes no_end = Emf({EmfRecord(43, bounds)});
  no_end.resize(no_end.size() - 20);
  cases.push_back({"no end-of-file record", no_end, false});
  Bytes empty_frame = Emf({});
  empty_frame[32] = 0;  // right edge on the left one
  empty_frame[33] = 0;
  cases.push_back({"an empty frame", empty_frame, false});
  for (const Case& c : cases) {
    EXPECT_EQ(CheckPictureFile(c.bytes.data(), c.bytes.size()),
              c.within ? PictureFormat::kEmf : PictureFormat::kNone)
        << c.name;
  }
}

}  // namespace
}  // namespace mirelight
