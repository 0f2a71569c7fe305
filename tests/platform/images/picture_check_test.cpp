// The checks of the picture readers' files (platform/images/formats/): the
// JPEGs and bitmaps they take, the GIF's first frame and the rows its data
// fill, the metafiles' records, their bitmaps and the work of drawing them,
// and the record the check hands on.
#include "platform/images/formats/picture_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/images/formats/emf.h"
#include "platform/images/formats/gif_frame.h"
#include "platform/images/formats/jpeg_header.h"
#include "platform/images/formats/wmf.h"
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

TEST(GifFirstImage, EndsAfterTheFirstImageData) {
  const Bytes one = testing::ManyFrameGif(5, 3, 1);
  const Bytes many = testing::ManyFrameGif(5, 3, 1000);
  // Header, screen and a two-colour table, then one frame of 15 bytes.
  for (const Bytes* gif : {&one, &many}) {
    platform::GifFrame frame;
    ASSERT_TRUE(platform::FindGifFirstFrame(gif->data(), gif->size(), &frame));
    EXPECT_EQ(frame.length, one.size() - 1);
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
  EXPECT_EQ(frame.rows, 1);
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

TEST(MetafileWork, DrawingIsCountedOnTheCanvas) {
  using testing::Wmf;
  using testing::WmfRectangle;
  using testing::WmfUnits;
  constexpr int kWidth = 200, kHeight = 100;
  const std::uint16_t right = WmfUnits(kWidth), bottom = WmfUnits(kHeight);
  const auto work = [](const Bytes& wmf) {
    const platform::MetafileCheck check = platform::CheckWmf(wmf.data(), wmf.size());
    EXPECT_TRUE(check.taken);
    return check.work.On(kWidth, kHeight);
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
    return platform::MetafileDrawingAllowed(platform::CheckWmf(wmf.data(), wmf.size()).work,
                                            wmf.size(), width, height);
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
    const platform::MetafileCheck check = platform::CheckEmf(emf.data(), emf.size());
    EXPECT_TRUE(check.taken);
    return check.work.On(kWidth, kHeight);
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
    return platform::MetafileDrawingAllowed(platform::CheckEmf(emf.data(), emf.size()).work,
                                            emf.size(), kWidth, kHeight);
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
    EXPECT_EQ(CheckPictureFile(c.bytes.data(), c.bytes.size()).format,
              c.within ? PictureFormat::kEmf : PictureFormat::kNone)
        << c.name;
  }
}

TEST(GifFrameData, TheCodesAreWalkedForThePixelsTheyYield) {
  // 3-bit codes of code size 2: clear 4, end 5, the table from 6 on.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> codes;
    std::int64_t pixels;
  };
  const Case cases[] = {
      {"clear codes alone", {4, 4, 4, 4}, 0},
      {"pixels after a clear code", {4, 1, 0, 1}, 3},
      {"pixels without a clear code first", {1, 1}, 2},
      {"the strings the codes add", {4, 1, 6, 7}, 1 + 2 + 3},
      {"a clear code starts the table again", {4, 1, 6, 4, 1, 6}, 1 + 2 + 1 + 2},
      {"a code past the table ends the data", {4, 1, 7, 1}, 1},
      {"a string before any pixel ends the data", {4, 6, 1}, 0},
  };
  for (const Case& c : cases) {
    const Bytes gif = testing::GifOfCodes(100, 1, c.codes);
    platform::GifFrame frame;
    ASSERT_TRUE(platform::FindGifFirstFrame(gif.data(), gif.size(), &frame)) << c.name;
    const std::size_t data = frame.descriptor + 9;  // no local colour table
    EXPECT_EQ(platform::LzwPixels(gif.data() + data, frame.length - data, 1000), c.pixels)
        << c.name;
    EXPECT_EQ(platform::LzwPixels(gif.data() + data, frame.length - data, 1),
              std::min<std::int64_t>(c.pixels, 1))
        << c.name;
  }
  // An encoder's codes, which grow to 12 bits, fill every row of its frame.
  const Bytes animated = testing::ReadFileBytes(testing::LibraryFixture("gif_animated.gif"));
  platform::GifFrame frame;
  ASSERT_TRUE(platform::FindGifFirstFrame(animated.data(), animated.size(), &frame));
  EXPECT_EQ(frame.rows, frame.height);
}

TEST(GifFrameData, AFrameIsCroppedToTheRowsItsDataFill) {
  const Bytes three = testing::GifFillingRows(300, 200, 3);
  platform::PictureCheck check = platform::CheckPictureFile(three.data(), three.size());
  ASSERT_EQ(check.format, platform::PictureFormat::kGif);
  EXPECT_EQ(check.width, 300);
  EXPECT_EQ(check.height, 200);
  EXPECT_EQ(check.rows, 3);
  EXPECT_EQ(check.frame.height, 200);
  EXPECT_EQ(check.frame.rows, 3);
  // The frame written alone has those rows, on a screen of its size.
  Bytes alone(platform::GifOfFirstFrameLength(check.frame));
  platform::WriteGifOfFirstFrame(three.data(), check.frame, alone.data());
  platform::GifFrame written;
  ASSERT_TRUE(platform::FindGifFirstFrame(alone.data(), alone.size(), &written));
  EXPECT_EQ(written.height, 3);
  EXPECT_EQ(written.rows, 3);
  std::int32_t width = 0, height = 0;
  platform::GifScreenSize(alone.data(), &width, &height);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 3);
  // An interlaced frame's rows come in passes: it is decoded whole.
  Bytes interlaced = three;
  interlaced[13 + 6 + 9] |= 0x40;  // after the header, screen and colour table
  check = platform::CheckPictureFile(interlaced.data(), interlaced.size());
  ASSERT_EQ(check.format, platform::PictureFormat::kGif);
  EXPECT_EQ(platform::GifFrameRowsDecoded(check.frame), 200);
  // A frame whose data fill no row, or hold no pixel at all, is no picture.
  for (const Bytes& empty : {testing::GifFillingRows(300, 200, 0),
                             testing::GifOfCodes(300, 200, std::vector<std::uint8_t>(200, 1)),
                             testing::GifOfClearCodes(4000, 4000, 100000)}) {
    EXPECT_EQ(platform::CheckPictureFile(empty.data(), empty.size()).format,
              platform::PictureFormat::kNone);
  }
}

TEST(PictureChecks, MetafilesHandOnTheirNaturalSize) {
  const Bytes wmf = testing::Wmf(96, 48, {testing::WmfRectangle(254, 127)});
  platform::PictureCheck check = platform::CheckPictureFile(wmf.data(), wmf.size());
  ASSERT_EQ(check.format, platform::PictureFormat::kWmf);
  EXPECT_EQ(check.himetric_width, 2540);
  EXPECT_EQ(check.himetric_height, 1270);
  EXPECT_GE(check.work.On(96, 48), 96 * 48);
  const Bytes emf = Emf({EmfRecord(43, {0, 0, 96, 48})});
  check = platform::CheckPictureFile(emf.data(), emf.size());
  ASSERT_EQ(check.format, platform::PictureFormat::kEmf);
  EXPECT_EQ(check.himetric_width, 2540);
  EXPECT_EQ(check.himetric_height, 1270);
  EXPECT_EQ(check.work.On(96, 48), 96 * 48);
}

// A bitmap record of a Windows metafile: its parameters before the bitmap,
// then `bitmap`.
struct WmfBitmapKind {
  const char* name;
  std::uint16_t function;
  std::vector<std::uint16_t> before;
  bool old_bitmap;  // a device-dependent bitmap, not a DIB
};

// A device-dependent bitmap of 4 x 4 at 1 bit (rows of a word), `rows` of
// its rows present.
Bytes OldBitmap(std::uint16_t height, std::uint16_t rows) {
  Bytes bytes;
  for (const std::uint16_t word : {std::uint16_t{0}, std::uint16_t{4}, height, std::uint16_t{2}}) {
    testing::PutLe16(bytes, word);
  }
  bytes.insert(bytes.end(), {1, 1});  // planes, bits per pixel
  bytes.insert(bytes.end(), std::size_t{2} * rows, 0xFF);
  return bytes;
}

TEST(MetafileBitmaps, EveryWmfBitmapLiesWithinItsRecord) {
  const WmfBitmapKind kinds[] = {
      {"DIB bit blit", 0x0940, {0x0020, 0x00CC, 0, 0, 4, 4, 0, 0}, false},
      {"DIB stretch blit", 0x0B41, {0x0020, 0x00CC, 4, 4, 0, 0, 254, 127, 0, 0}, false},
      {"stretch DIB", 0x0F43, {0x0020, 0x00CC, 0, 4, 4, 0, 0, 127, 254, 0, 0}, false},
      {"DIB to device", 0x0D33, {0, 4096, 0, 0, 0, 4, 4, 0, 0}, false},  // 4096 scans
      {"DIB pattern brush", 0x0142, {5, 0}, false},
      {"bit blit", 0x0922, {0x0020, 0x00CC, 0, 0, 4, 4, 0, 0}, true},
      {"stretch blit", 0x0B23, {0x0020, 0x00CC, 4, 4, 0, 0, 127, 254, 0, 0}, true},
  };
  for (const WmfBitmapKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const auto taken = [&](const Bytes& bitmap) {
      const Bytes wmf =
          testing::Wmf(96, 48, {testing::WmfRecordWithBytes(kind.function, kind.before, bitmap)});
      return platform::CheckWmf(wmf.data(), wmf.size()).taken;
    };
    const Bytes whole = kind.old_bitmap ? OldBitmap(4, 4) : testing::WhiteDib(4, 4, 4);
    const Bytes short_of_rows =
        kind.old_bitmap ? OldBitmap(4096, 4) : testing::WhiteDib(4, 4096, 4);
    EXPECT_TRUE(taken(whole));
    EXPECT_FALSE(taken(short_of_rows));
    EXPECT_FALSE(taken(Bytes(whole.begin(), whole.begin() + 8)));  // a header cut short
  }
  // The blits' forms without a bitmap are as long as their functions say.
  const Bytes no_bitmap =
      testing::Wmf(96, 48, {testing::WmfRecordOf(0x0940, {0x0042, 0x0000, 0, 0, 4, 4, 0, 0, 0})});
  EXPECT_TRUE(platform::CheckWmf(no_bitmap.data(), no_bitmap.size()).taken);
}

// An enhanced metafile's bitmap record of `length` fixed bytes whose one
// bitmap's info header and bits fields lie from `bmi_at` on; the header and
// bits follow the fixed part. Device bits are given 4096 scans, which the
// bitmap's height bounds.
Bytes EmfBitmapRecord(std::uint32_t type, std::uint32_t length, std::uint32_t bmi_at,
                      const Bytes& dib, std::uint32_t header_bytes = 40) {
  std::vector<std::uint32_t> values((length - 8) / 4, 0);
  if (type == 80) values[(72 - 8) / 4] = 4096;  // the scans of device bits
  const std::uint32_t bits_at = bmi_at + 8;
  values[(bmi_at - 8) / 4] = length;
  values[(bmi_at - 8) / 4 + 1] = header_bytes;
  values[(bits_at - 8) / 4] = length + header_bytes;
  values[(bits_at - 8) / 4 + 1] = static_cast<std::uint32_t>(dib.size() - header_bytes);
  Bytes padded = dib;
  padded.resize((padded.size() + 3) / 4 * 4, 0);
  for (std::size_t i = 0; i < padded.size(); i += 4) {
    values.push_back(padded[i] | padded[i + 1] << 8 | padded[i + 2] << 16 |
                     static_cast<std::uint32_t>(padded[i + 3]) << 24);
  }
  return EmfRecord(type, values);
}

TEST(MetafileBitmaps, EveryEmfBitmapLiesWithinItsRecord) {
  struct Kind {
    const char* name;
    std::uint32_t type, length, bmi_at;
  };
  const Kind kinds[] = {
      {"bit blit", 76, 100, 84},           {"stretch blit", 77, 108, 84},
      {"mask blit", 78, 128, 84},          {"mask of a mask blit", 78, 128, 112},
      {"parallelogram blit", 79, 140, 96}, {"mask of a parallelogram blit", 79, 140, 124},
      {"device bits", 80, 76, 48},         {"stretched device bits", 81, 80, 48},
      {"alpha blend", 114, 108, 84},       {"transparent blit", 116, 108, 84},
      {"monochrome brush", 93, 32, 16},    {"DIB pattern brush", 94, 32, 16},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const auto taken = [&](const Bytes& record) {
      const Bytes emf = Emf({record});
      return platform::CheckEmf(emf.data(), emf.size()).taken;
    };
    EXPECT_TRUE(
        taken(EmfBitmapRecord(kind.type, kind.length, kind.bmi_at, testing::WhiteDib(4, 4, 4))));
    // Bits fewer than the header announces, a header larger than its room,
    // and a record shorter than its fields.
    EXPECT_FALSE(
        taken(EmfBitmapRecord(kind.type, kind.length, kind.bmi_at, testing::WhiteDib(4, 4096, 4))));
    EXPECT_FALSE(taken(
        EmfBitmapRecord(kind.type, kind.length, kind.bmi_at, testing::WhiteDib(4, 4, 4), 12)));
    EXPECT_FALSE(taken(EmfRecord(kind.type, std::vector<std::uint32_t>(kind.length / 4 - 3, 0))));
  }
}

}  // namespace
}  // namespace mirelight
