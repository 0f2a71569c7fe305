// LoadPictureFallback: pictures read from memory by the picture reader, their
// HIMETRIC size converted at the logical resolution, drawn into 24-bit images.
#include "loading/picture_fallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loading/loading.h"
#include "platform/image_store.h"
#include "platform/images/load_budget.h"
#include "tests/support/hostile_files.h"
#include "tests/support/image_store_fixture.h"
#include "tests/support/library_fixtures.h"

namespace mirelight {
namespace {

using mirelight::testing::LibraryFixture;
using mirelight::testing::Reference;
using mirelight::testing::WriteTempFile;

class PictureFallback : public testing::EmptyImageStore {
 protected:
  // Image 0's pixels as 0x00RRGGBB words, top row first.
  static std::vector<Pixel> Pixels() {
    std::vector<Pixel> pixels(std::size_t(platform::ImageWidth(0)) * platform::ImageHeight(0));
    platform::GetImagePixels(0, pixels.data());
    return pixels;
  }
  static Pixel At(const std::vector<Pixel>& pixels, int x, int y) {
    return pixels[std::size_t(y) * platform::ImageWidth(0) + x] & 0xFFFFFF;
  }
};

// How far a JPEG decoded by the picture reader may lie from djpeg's
// reference: gdk-pixbuf decodes with libjpeg's own arithmetic, while the
// system decoder on Windows has an inverse transform and chroma upsampling
// of its own.
#ifdef _WIN32
constexpr int kJpegTolerance = 6;
#else
constexpr int kJpegTolerance = 2;
#endif

TEST_F(PictureFallback, RasterPicturesLoadAtTheirOwnSizeAndColours) {
  struct Case {
    const char* file;
    const char* reference;
    std::int32_t width, height;
    int tolerance;
  };
  const Case cases[] = {
      {"gif_animated.gif", "gif_animated", 37, 23, 0},  // first frame, transparency over black
      {"picture_bmp.bmp", "picture_bmp", 37, 23, 0},
      {"picture_ico.ico", "picture_ico", 32, 32, 0},
      {"jpeg_rgb.jpg", "jpeg_rgb", 74, 46, kJpegTolerance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Any resolution: the raster comes back at its own pixel size.
    for (std::int32_t dpi : {96, 72, 120, 144, 300}) {
      ASSERT_NE(LoadPictureFallbackAt(0, LibraryFixture(c.file).c_str(), dpi, dpi), nullptr) << dpi;
      ASSERT_EQ(platform::ImageWidth(0), c.width);
      ASSERT_EQ(platform::ImageHeight(0), c.height);
      ASSERT_EQ(platform::ImageDepth(0), 24);
    }
    const std::vector<std::uint8_t> reference = Reference(c.reference);
    const std::vector<Pixel> pixels = Pixels();
    ASSERT_EQ(reference.size(), pixels.size() * 4);
    int worst = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      for (int channel = 0; channel < 3; ++channel) {
        const int got = (pixels[i] >> (16 - 8 * channel)) & 0xFF;
        worst = std::max(worst, std::abs(got - reference[i * 4 + channel]));
      }
    }
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST_F(PictureFallback, AGifFrameIsDrawnAtItsPlaceOnTheLogicalScreen) {
  // A white pixel at 3, 2 on an 8 x 5 screen: clear code, pixel 1, end code.
  std::vector<std::uint8_t> gif = mirelight::testing::ManyFrameGif(8, 5, 1);
  gif[19 + 1] = 3;
  gif[19 + 3] = 2;
  gif[19 + 12] = 0x4C;
  ASSERT_NE(LoadPictureBytesAt(0, gif.data(), gif.size(), 96, 96), nullptr);
  ASSERT_EQ(platform::ImageWidth(0), 8);
  ASSERT_EQ(platform::ImageHeight(0), 5);
  const std::vector<Pixel> pixels = Pixels();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(At(pixels, x, y), x == 3 && y == 2 ? 0xFFFFFFu : 0u) << x << ", " << y;
    }
  }
}

TEST_F(PictureFallback, AGifFrameIsCroppedToTheRowsItsDataFill) {
  // Data for two and a half white rows of an 8 x 5 frame: two rows are
  // drawn, the rest of the screen stays black.
  std::vector<std::uint8_t> codes;
  for (int pair = 0; pair < 10; ++pair) codes.insert(codes.end(), {4, 1, 1});
  const std::vector<std::uint8_t> gif = mirelight::testing::GifOfCodes(8, 5, codes);
  ASSERT_NE(LoadPictureBytesAt(0, gif.data(), gif.size(), 96, 96), nullptr);
  ASSERT_EQ(platform::ImageWidth(0), 8);
  ASSERT_EQ(platform::ImageHeight(0), 5);
  const std::vector<Pixel> pixels = Pixels();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(At(pixels, x, y), y < 2 ? 0xFFFFFFu : 0u) << x << ", " << y;
    }
  }
  // Clear codes alone fill no row: no picture.
  const std::vector<std::uint8_t> clear = mirelight::testing::GifOfClearCodes(8, 5, 100);
  EXPECT_EQ(LoadPictureBytesAt(0, clear.data(), clear.size(), 96, 96), nullptr);
}

TEST_F(PictureFallback, AMetafileBitmapWithinItsRecordIsDrawn) {
  // A white bitmap stretched over the whole canvas, the window set to it.
  const std::uint16_t right = mirelight::testing::WmfUnits(32);
  const std::uint16_t bottom = mirelight::testing::WmfUnits(16);
  const std::vector<std::uint8_t> wmf =
      mirelight::testing::Wmf(32, 16,
                              {mirelight::testing::WmfRecordOf(0x020B, {0, 0}),
                               mirelight::testing::WmfRecordOf(0x020C, {bottom, right}),
                               mirelight::testing::WmfStretchDib(
                                   right, bottom, 4, 4, mirelight::testing::WhiteDib(4, 4, 4))});
  ASSERT_NE(LoadPictureBytesAt(0, wmf.data(), wmf.size(), 96, 96), nullptr);
  ASSERT_EQ(platform::ImageWidth(0), 32);
  ASSERT_EQ(platform::ImageHeight(0), 16);
  EXPECT_EQ(At(Pixels(), 16, 8), 0xFFFFFFu);
}

TEST_F(PictureFallback, AReaderThatCanBeStoppedEndsTheLoadPastItsBudget) {
  const platform::LoadBudgetOverride spent(0);
  const platform::ImageHandle image =
      LoadPictureFallbackAt(0, LibraryFixture("gif_animated.gif").c_str(), 96, 96);
#ifdef _WIN32
  // The system's reader takes the whole stream in one call: only the checks
  // before it bound it.
  EXPECT_NE(image, nullptr);
#else
  // The reader is fed in chunks and asks the budget between them.
  EXPECT_EQ(image, nullptr);
#endif
}

TEST_F(PictureFallback, UsesTheDefaultResolutionWithoutADisplay) {
  ASSERT_NE(LoadPictureFallback(0, LibraryFixture("wmf_inch.wmf").c_str()), nullptr);
  EXPECT_EQ(platform::ImageWidth(0), 96);
  EXPECT_EQ(platform::ImageHeight(0), 48);
}

TEST_F(PictureFallback, MetafilesAreDrawnAtTheConvertedSize) {
  struct Case {
    const char* file;
    std::int32_t x_dpi, y_dpi;
    std::int32_t width, height;  // 0: no image
  };
  const Case cases[] = {
      {"wmf_inch.wmf", 96, 96, 96, 48},    // 2540 x 1270 HIMETRIC
      {"wmf_inch.wmf", 192, 96, 192, 48},  // each axis at its own resolution
      {"wmf_inch.wmf", 96, 300, 96, 150},
      {"wmf_2539.wmf", 96, 96, 95, 96},  // 2539 HIMETRIC across truncate to 95
      {"wmf_27.wmf", 96, 96, 1, 96},
      {"wmf_26.wmf", 96, 96, 0, 0},  // 0 pixels across: no image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.x_dpi) + "x" +
                 std::to_string(c.y_dpi));
    ASSERT_TRUE(platform::CreateImage(0, 5, 5) != nullptr);  // whatever was there goes
    const platform::ImageHandle image =
        LoadPictureFallbackAt(0, LibraryFixture(c.file).c_str(), c.x_dpi, c.y_dpi);
    if (c.width == 0) {
      EXPECT_EQ(image, nullptr);
      EXPECT_FALSE(platform::ImageExists(0));
      continue;
    }
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(platform::ImageWidth(0), c.width);
    ASSERT_EQ(platform::ImageHeight(0), c.height);
    EXPECT_EQ(platform::ImageDepth(0), 24);
    if (c.width < 8) continue;
    // Blue frame, red middle, drawn upright and over the whole image.
    const std::vector<Pixel> pixels = Pixels();
    EXPECT_EQ(At(pixels, c.width / 2, c.height / 2), 0xFF0000u);
    EXPECT_EQ(At(pixels, 1, 1), 0x0000FFu);
    EXPECT_EQ(At(pixels, c.width - 2, c.height - 2), 0x0000FFu);
  }

  ASSERT_TRUE(platform::CreateImage(0, 5, 5) != nullptr);
#ifdef _WIN32
  // The system's picture object draws enhanced metafiles; the fixture's
  // frame is the same inch by half an inch.
  ASSERT_NE(LoadPictureFallbackAt(0, LibraryFixture("emf_rect.emf").c_str(), 96, 96), nullptr);
  EXPECT_EQ(platform::ImageWidth(0), 96);
  EXPECT_EQ(platform::ImageHeight(0), 48);
#else
  // GTK's reader has no safe enhanced-metafile converter: the number is
  // left as it was.
  EXPECT_EQ(LoadPictureFallbackAt(0, LibraryFixture("emf_rect.emf").c_str(), 96, 96), nullptr);
  EXPECT_EQ(platform::ImageWidth(0), 5);
#endif
}

TEST_F(PictureFallback, FilesThatAreNoPictureLeaveTheNumberAsItWas) {
  const std::vector<std::vector<std::uint8_t>> files = {
      {},
      {'B', 'M', ' ', 't', 'e', 'x', 't', '\n'},
      {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd', '\n'},
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},                    // PNG is not read here
      {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},  // 65535 x 65535
  };
  for (const auto& bytes : files) {
    const std::string path = WriteTempFile("not_a_picture", bytes);
    ASSERT_TRUE(platform::CreateImage(0, 3, 3) != nullptr);
    EXPECT_EQ(LoadPictureFallback(0, path.c_str()), nullptr);
    EXPECT_TRUE(platform::ImageExists(0));  // steps before the creation do not free it
  }
  // A metafile announcing a record larger than itself (the renderer would
  // allocate it as announced).
  std::vector<std::uint8_t> wmf = mirelight::testing::ReadFileBytes(LibraryFixture("wmf_inch.wmf"));
  ASSERT_GT(wmf.size(), 40u);
  wmf[22 + 12] = 0;
  wmf[22 + 13] = 0;
  wmf[22 + 14] = 0;
  wmf[22 + 15] = 0x7F;
  EXPECT_EQ(LoadPictureFallback(0, WriteTempFile("huge_record.wmf", wmf).c_str()), nullptr);
  // Bitmaps whose info header, pixel offset or palette lie far past their
  // end (the loader would allocate up to them; the sanitizer builds cap
  // allocations).
  const std::string bmp_path = std::string(MIRELIGHT_FIXTURE_DIR) + "/own/bmp_8.bmp";
  const std::vector<std::uint8_t> bmp = mirelight::testing::ReadFileBytes(bmp_path);
  ASSERT_GT(bmp.size(), 54u);
  ASSERT_NE(LoadPictureFallback(0, bmp_path.c_str()), nullptr);  // as it is, it loads
  ASSERT_TRUE(platform::CreateImage(0, 3, 3) != nullptr);
  for (const std::size_t field : {std::size_t{14}, std::size_t{10}, std::size_t{46}}) {
    std::vector<std::uint8_t> far = bmp;
    for (int k = 0; k < 4; ++k) far[field + k] = 0xE3;
    EXPECT_EQ(LoadPictureFallback(0, WriteTempFile("far.bmp", far).c_str()), nullptr) << field;
  }
  EXPECT_EQ(LoadPictureFallback(0, ""), nullptr);
  EXPECT_EQ(LoadPictureFallback(0, "/nonexistent/picture.gif"), nullptr);
  EXPECT_EQ(LoadPictureFallback(0, ::testing::TempDir().c_str()), nullptr);  // a directory
  EXPECT_EQ(LoadPictureFallback(0, LibraryFixture("tiff_rgb.tif").c_str()), nullptr);
}

}  // namespace
}  // namespace mirelight
