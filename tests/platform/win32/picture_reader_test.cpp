// The picture reader over the system's picture object: natural sizes in
// HIMETRIC, upright drawing, and the checks that keep hostile files from the
// system's decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image_store.h"
#include "platform/picture.h"
#include "tests/support/hostile_files.h"
#include "tests/support/library_fixtures.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::LibraryFixture;

std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
  return mirelight::testing::ReadFileBytes(LibraryFixture(name));
}

PicturePointer Read(const std::vector<std::uint8_t>& bytes, std::int32_t x_dpi = 96,
                    std::int32_t y_dpi = 96) {
  return ReadPicture(bytes.data(), bytes.size(), x_dpi, y_dpi);
}

// A picture drawn into a new 24-bit bitmap, as 0x00RRGGBB words.
std::vector<Pixel> Drawn(const Picture& picture, std::int32_t width, std::int32_t height,
                         bool bottom_up = false) {
  const std::unique_ptr<Bitmap> bitmap = NewBitmap(width, height, 24);
  if (bitmap == nullptr) return {};
  bitmap->bottom_up = bottom_up;
  if (!DrawPicture(picture, *bitmap)) return {};
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height);
  ReadBitmapPixels(*bitmap, pixels.data(), static_cast<std::int64_t>(pixels.size()));
  return pixels;
}

TEST(PictureReader, RastersHaveTheirPixelSizeAtTheResolutionOfEachAxis) {
  struct Case {
    const char* file;
    std::int32_t width, height;
  };
  const Case cases[] = {{"gif_animated.gif", 37, 23},
                        {"picture_bmp.bmp", 37, 23},
                        {"picture_ico.ico", 32, 32},
                        {"jpeg_rgb.jpg", 74, 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = FixtureBytes(c.file);
    ASSERT_FALSE(bytes.empty());
    for (const auto& [x_dpi, y_dpi] : {std::pair{96, 96}, {120, 72}, {300, 144}}) {
      const PicturePointer picture = Read(bytes, x_dpi, y_dpi);
      ASSERT_NE(picture, nullptr) << x_dpi;
      std::int32_t width = 0, height = 0;
      PictureHimetricSize(*picture, &width, &height);
      EXPECT_EQ(width, HimetricFromPixels(c.width, x_dpi));
      EXPECT_EQ(height, HimetricFromPixels(c.height, y_dpi));
    }
  }
}

TEST(PictureReader, MetafilesHaveTheSizeOfTheirFrame) {
  for (const char* file : {"wmf_inch.wmf", "emf_rect.emf"}) {
    SCOPED_TRACE(file);
    // The resolution plays no part.
    const PicturePointer picture = Read(FixtureBytes(file), 300, 72);
    ASSERT_NE(picture, nullptr);
    std::int32_t width = 0, height = 0;
    PictureHimetricSize(*picture, &width, &height);
    EXPECT_EQ(width, 2540);
    EXPECT_EQ(height, 1270);
  }
}

TEST(PictureReader, DrawsUprightOverTheWholeBitmap) {
  // The bitmap fixture drawn at its own size is its reference, whichever way
  // the target's rows run.
  const PicturePointer bmp = Read(FixtureBytes("picture_bmp.bmp"));
  ASSERT_NE(bmp, nullptr);
  const std::vector<std::uint8_t> reference = mirelight::testing::Reference("picture_bmp");
  ASSERT_EQ(reference.size(), 37u * 23 * 4);
  for (const bool bottom_up : {false, true}) {
    SCOPED_TRACE(bottom_up);
    const std::vector<Pixel> pixels = Drawn(*bmp, 37, 23, bottom_up);
    ASSERT_EQ(pixels.size(), 37u * 23);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Pixel expected = static_cast<Pixel>(reference[i * 4] << 16 | reference[i * 4 + 1] << 8 |
                                                reference[i * 4 + 2]);
      ASSERT_EQ(pixels[i] & 0xFFFFFF, expected) << "pixel " << i;
    }
  }
  // Metafiles: a blue frame round a red middle, scaled to any size.
  for (const char* file : {"wmf_inch.wmf", "emf_rect.emf"}) {
    SCOPED_TRACE(file);
    const PicturePointer picture = Read(FixtureBytes(file));
    ASSERT_NE(picture, nullptr);
    for (const auto& [width, height] : {std::pair{96, 48}, {200, 30}}) {
      const std::vector<Pixel> pixels = Drawn(*picture, width, height);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
      const auto at = [&](int x, int y) { return pixels[std::size_t(y) * width + x] & 0xFFFFFF; };
      EXPECT_EQ(at(width / 2, height / 2), 0xFF0000u);
      EXPECT_EQ(at(1, 1), 0x0000FFu);
      EXPECT_EQ(at(width - 2, height - 2), 0x0000FFu);
    }
  }
}

TEST(PictureReader, DrawsOnlyInto24BitBitmaps) {
  const PicturePointer picture = Read(FixtureBytes("picture_bmp.bmp"));
  ASSERT_NE(picture, nullptr);
  const std::unique_ptr<Bitmap> bitmap = NewBitmap(37, 23, 32);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_FALSE(DrawPicture(*picture, *bitmap));
  std::vector<Pixel> pixels(37 * 23, 1);
  ReadBitmapPixels(*bitmap, pixels.data(), 37 * 23);
  for (const Pixel p : pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);  // unchanged
}

TEST(PictureReader, HostileFilesAreRefusedBeforeTheSystemDecodesThem) {
  for (const mirelight::testing::HostileFile& file : mirelight::testing::HostileFiles(64, 64)) {
    SCOPED_TRACE(file.name);
    if (file.decoders_only) continue;
    const PicturePointer picture = Read(file.bytes);
    if (!file.loads) {
      EXPECT_EQ(picture, nullptr);
      continue;
    }
    ASSERT_NE(picture, nullptr);
    std::int32_t width = 0, height = 0;
    PictureHimetricSize(*picture, &width, &height);
    EXPECT_EQ(width * 96 / 2540, file.width);
    EXPECT_EQ(height * 96 / 2540, file.height);
  }
  // Enhanced metafiles whose records run past the file, whose polyline is
  // too short for its points or that never end.
  std::vector<std::uint8_t> emf = FixtureBytes("emf_rect.emf");
  ASSERT_GT(emf.size(), 88u + 32);
  ASSERT_NE(Read(emf), nullptr);
  std::vector<std::uint8_t> past_end = emf;
  past_end[88 + 4 + 3] = 0x7F;  // the first record's length
  EXPECT_EQ(Read(past_end), nullptr);
  std::vector<std::uint8_t> polyline = emf;
  const std::size_t rectangle = 88 + 24 + 12;  // after CreateBrushIndirect and SelectObject
  ASSERT_EQ(polyline[rectangle], 43);
  polyline[rectangle] = 4;  // the rectangle's 24 bytes as a polyline: no room for its count
  EXPECT_EQ(Read(polyline), nullptr);
  std::vector<std::uint8_t> no_end = emf;
  no_end[emf.size() - 20] = 13;  // the end-of-file record made another
  EXPECT_EQ(Read(no_end), nullptr);
}

}  // namespace
}  // namespace mirelight::platform
