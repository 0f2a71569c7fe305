// The looks at a file's bytes before a decode (platform/images/file_checks.h)
// on hostile files and the nearest legitimate ones.
#include "platform/images/file_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/images/formats/jpeg_header.h"
#include "tests/support/hostile_files.h"
#include "tests/support/library_fixtures.h"

namespace mirelight {
namespace {

using mirelight::testing::Bytes;
using mirelight::testing::Emf;
using mirelight::testing::EmfRecord;

TEST(PictureChecks, ThePictureReadersSeeOnlyJpegsWhoseDataCanHoldTheirBlocks) {
  const std::vector<std::uint32_t> grey(64 * 64, 0x808080);
  const Bytes sequential = testing::EncodeJpeg(grey, 64, 64, 75, false);
  const Bytes restarts = testing::EncodeJpeg(grey, 64, 64, 75, {.restart_interval = 1});
  const Bytes progressive = testing::FlatProgressiveJpeg(64, 64);
  for (const Bytes* jpeg : {&sequential, &restarts, &progressive}) {
    EXPECT_TRUE(platform::JpegDataHoldsTheFrame(jpeg->data(), jpeg->size()));
    EXPECT_EQ(platform::CheckPictureFile(jpeg->data(), jpeg->size()),
              platform::PictureFormat::kJpeg);
  }
  // The same data under a frame of 1024 x 1024: 4096 blocks of each chroma
  // component, more than the data have bits.
  const Bytes larger = testing::WithFrameSize(sequential, 0xC0, 1024, 1024);
  EXPECT_FALSE(platform::JpegDataHoldsTheFrame(larger.data(), larger.size()));
  EXPECT_EQ(platform::CheckPictureFile(larger.data(), larger.size()),
            platform::PictureFormat::kNone);
  // Arithmetic coding gives no such bound; a frame without a scan holds nothing.
  const Bytes arithmetic = testing::EncodeJpeg(grey, 64, 64, 75, {.arithmetic = true});
  EXPECT_FALSE(platform::JpegDataHoldsTheFrame(arithmetic.data(), arithmetic.size()));
  const Bytes no_scan(
      sequential.begin(),
      sequential.begin() + static_cast<std::ptrdiff_t>(testing::LastScanStart(sequential)));
  EXPECT_FALSE(platform::JpegDataHoldsTheFrame(no_scan.data(), no_scan.size()));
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

TEST(GifFirstImage, TheFirstFrameIsFoundWithinTheFileAndWrittenAlone) {
  using platform::GifFrame;
  Bytes gif = testing::ManyFrameGif(300, 200, 3);
  gif[19 + 1] = 7;  // the first frame's left edge
  gif[19 + 3] = 5;  // and top
  GifFrame frame;
  ASSERT_TRUE(platform::FindGifFirstFrame(gif.data(), gif.size(), &frame));
  EXPECT_EQ(frame.left, 7);
  EXPECT_EQ(frame.top, 5);
  EXPECT_EQ(frame.width, 1);
  EXPECT_EQ(frame.height, 1);
  EXPECT_EQ(frame.length, platform::GifFirstImageLength(gif.data(), gif.size()));
  Bytes alone(platform::GifOfFirstFrameLength(frame));
  platform::WriteGifOfFirstFrame(gif.data(), frame, alone.data());
  Bytes expected = testing::ManyFrameGif(1, 1, 1);
  EXPECT_EQ(alone, expected);
  // Cut anywhere before the end of the first image's data, or holding no
  // image, a GIF has no first frame.
  for (std::size_t size = 0; size < frame.length; ++size) {
    EXPECT_FALSE(platform::FindGifFirstFrame(gif.data(), size, &frame)) << size;
  }
  const Bytes none = testing::ManyFrameGif(300, 200, 0);
  EXPECT_FALSE(platform::FindGifFirstFrame(none.data(), none.size(), &frame));
  const Bytes past = testing::GifWithBlockPastTheEnd(300, 200);
  EXPECT_FALSE(platform::FindGifFirstFrame(past.data(), past.size(), &frame));
}

TEST(PictureChecks, UncompressedBitmapRowsLieWithinTheFile) {
  // 13 x 7 at 24 bits: rows of 39 bytes padded to 40, the last one's padding
  // at the very end.
  const Bytes bmp = testing::ReadFileBytes(std::string(MIRELIGHT_FIXTURE_DIR) + "/own/bmp_24.bmp");
  ASSERT_EQ(bmp.size(), 54u + 7 * 40);
  for (const std::size_t cut : {0, 1, 2, 40}) {
    EXPECT_EQ(platform::CheckPictureFile(bmp.data(), bmp.size() - cut),
              cut <= 1 ? platform::PictureFormat::kBmp : platform::PictureFormat::kNone)
        << cut;
  }
}

TEST(MetafileWork, DrawingIsCountedOnTheCanvas) {
  using testing::Wmf;
  using testing::WmfRectangle;
  using testing::WmfUnits;
  constexpr int kWidth = 200, kHeight = 100;
  const std::uint16_t right = WmfUnits(kWidth), bottom = WmfUnits(kHeight);
  const auto work = [](const Bytes& wmf) {
    return platform::WmfDrawingWork(wmf.data(), wmf.size(), kWidth, kHeight);
  };
  constexpr std::int64_t kCanvas = std::int64_t{kWidth} * kHeight;
  // A rectangle over the canvas covers it, and no more however large it is.
  EXPECT_NEAR(double(work(Wmf(kWidth, kHeight, {WmfRectangle(right, bottom)}))), kCanvas,
              kWidth + kHeight + 1);
  EXPECT_LE(work(Wmf(kWidth, kHeight, {WmfRectangle(32767, 32767)})), kCanvas);
  // A quarter of the canvas, or all of it once the window is that quarter.
  const Bytes quarter = Wmf(kWidth, kHeight, {WmfRectangle(right / 2, bottom / 2)});
  EXPECT_NEAR(double(work(quarter)), kCanvas / 4, kWidth + kHeight);
  const Bytes window =
      Wmf(kWidth, kHeight,
          {testing::WmfRecordOf(0x020C, {std::uint16_t(bottom / 2), std::uint16_t(right / 2)}),
           WmfRectangle(right / 2, bottom / 2)});
  EXPECT_NEAR(double(work(window)), kCanvas, kWidth + kHeight + 1);
  // Scales only grow: a window that a restored state may bring back still counts.
  const auto window_of = [](std::uint16_t x, std::uint16_t y) {
    return testing::WmfRecordOf(0x020C, {y, x});
  };
  const Bytes restored =
      Wmf(kWidth, kHeight,
          {window_of(right / 2, bottom / 2), testing::WmfRecordOf(0x001E, {}),
           window_of(right * 2, bottom * 2), testing::WmfRecordOf(0x0127, {0xFFFF}),
           WmfRectangle(right / 2, bottom / 2)});
  EXPECT_NEAR(double(work(restored)), kCanvas, kWidth + kHeight + 1);
  // A filled polygon: every point on every row of its box.
  const Bytes polygon = Wmf(kWidth, kHeight, {testing::WmfZigzagPolygon(1000, right, bottom)});
  EXPECT_GE(work(polygon), std::int64_t{1000} * kHeight);
  // Letters: the square of the font's height on the canvas each.
  const Bytes text = Wmf(kWidth, kHeight, testing::WmfTextOfHeight(bottom));
  EXPECT_NEAR(double(work(text)), 16.0 * kHeight * kHeight, 16.0 * 2 * kHeight);

  // The work allowed follows the canvas and the file's bytes.
  const auto allowed = [](const Bytes& wmf, std::int64_t width, std::int64_t height) {
    return platform::MetafileDrawingAllowed(wmf.data(), wmf.size(), platform::PictureFormat::kWmf,
                                            width, height);
  };
  const std::size_t within = platform::kMetafileCanvasesOfWork - 1;
  const std::size_t beyond = 2 * platform::kMetafileCanvasesOfWork;
  EXPECT_TRUE(allowed(
      Wmf(kWidth, kHeight, std::vector<testing::WmfRecord>(within, WmfRectangle(right, bottom))),
      kWidth, kHeight));
  EXPECT_FALSE(allowed(
      Wmf(kWidth, kHeight, std::vector<testing::WmfRecord>(beyond, WmfRectangle(right, bottom))),
      kWidth, kHeight));
  // The canvas itself: the largest allowed, one row more, and none at all.
  const Bytes one = Wmf(kWidth, kHeight, {WmfRectangle(right, bottom)});
  EXPECT_TRUE(allowed(one, 4096, 4096));
  EXPECT_FALSE(allowed(one, 4096, 4097));
  EXPECT_TRUE(allowed(one, 0, 4097));  // nothing drawn: the image is not made
}

TEST(MetafileWork, EnhancedMetafileDrawingIsCountedOnTheCanvas) {
  // The fixture's frame: 96 x 48 device units at 96 dots per inch.
  constexpr std::int64_t kWidth = 96, kHeight = 48, kCanvas = kWidth * kHeight;
  const auto work = [](const Bytes& emf) {
    return platform::EmfDrawingWork(emf.data(), emf.size(), kWidth, kHeight);
  };
  const Bytes whole = EmfRecord(43, {0, 0, 96, 48}), quarter = EmfRecord(43, {0, 0, 48, 24});
  EXPECT_EQ(work(Emf({whole})), kCanvas);
  EXPECT_NEAR(double(work(Emf({quarter}))), kCanvas / 4, kWidth + kHeight);
  // The quarter made the whole canvas by a world transform of 2, or by a
  // window half the viewport, whatever a later record restores.
  const std::uint32_t two = 0x40000000;  // 2.0f
  EXPECT_EQ(
      work(Emf({EmfRecord(35, {two, 0, 0, two, 0, 0}), EmfRecord(34, {0xFFFFFFFFu}), quarter})),
      kCanvas);
  EXPECT_EQ(work(Emf({EmfRecord(17, {8}), EmfRecord(9, {48, 24}), EmfRecord(11, {96, 48}),
                      EmfRecord(34, {0xFFFFFFFFu}), quarter})),
            kCanvas);
  // A stretched blit covers its destination.
  std::vector<std::uint32_t> blit(18, 0);
  blit[16] = 48, blit[17] = 24;  // destination width and height, at byte 72
  EXPECT_NEAR(double(work(Emf({EmfRecord(81, blit)}))), kCanvas / 4, kWidth + kHeight);
  // Too many canvases are refused.
  const auto allowed = [](const Bytes& emf) {
    return platform::MetafileDrawingAllowed(emf.data(), emf.size(), platform::PictureFormat::kEmf,
                                            kWidth, kHeight);
  };
  EXPECT_TRUE(allowed(Emf(std::vector<Bytes>(platform::kMetafileCanvasesOfWork - 1, whole))));
  EXPECT_FALSE(allowed(Emf(std::vector<Bytes>(2 * platform::kMetafileCanvasesOfWork, whole))));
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
