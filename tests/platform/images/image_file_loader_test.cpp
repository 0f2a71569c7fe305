// The image store's file loader and its own readers (bitmap, icon, TGA) on
// fixtures made by independent encoders (tests/fixtures/make_fixtures.sh),
// on a table of hostile inputs, and on damaged files of the library
// decoders' formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image_store.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/load_budget.h"
#include "processing/available_memory.h"
#include "tests/support/hostile_files.h"
#include "tests/support/image_store_fixture.h"
#include "tests/support/library_fixtures.h"
#include "tests/support/stereogram.h"

namespace mirelight::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Fixture(const std::string& name) {
  return std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name;
}

// The file loader over `file`: the new image's handle, or null.
ImageHandle Load(std::int32_t number, const Bytes& file) {
  return LoadImageBytes(number, file.data(), file.size()) == LoadOutcome::kLoaded
             ? ImageBitmap(number)
             : nullptr;
}

Bytes Text(const char* text) {
  return Bytes(text, text + std::strlen(text));
}

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

std::vector<Pixel> Pixels(std::int32_t number) {
  std::vector<Pixel> pixels(static_cast<std::size_t>(ImageWidth(number)) * ImageHeight(number));
  GetImagePixels(number, pixels.data());
  return pixels;
}

// A reference file as 0x00RRGGBB words.
std::vector<Pixel> Reference(const std::string& name) {
  const Bytes rgba = testing::ReadFileBytes(Fixture(name + ".rgba"));
  std::vector<Pixel> words(rgba.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] =
        std::uint32_t{rgba[4 * i]} << 16 | std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
  }
  return words;
}

using LoaderTest = testing::EmptyImageStore;

TEST_F(LoaderTest, DecodersAreListedOnceInOrder) {
  ASSERT_EQ(std::size(kDecoders), 5u);
  EXPECT_STREQ(kDecoders[0].name, "JPEG 2000");
  EXPECT_STREQ(kDecoders[1].name, "JPEG");
  EXPECT_STREQ(kDecoders[2].name, "PNG");
  EXPECT_STREQ(kDecoders[3].name, "TGA");
  EXPECT_STREQ(kDecoders[4].name, "TIFF");
}

struct Variant {
  const char* name;
  const char* extension;
  std::int32_t width, height, depth;
  // When the reference is taller: the picture is its bottom `height` rows.
  std::int32_t reference_height = 0;
};

TEST_F(LoaderTest, EveryVariantLoadsWithItsSizeDepthAndPixels) {
  const Variant variants[] = {
      {"bmp_1", "bmp", 13, 7, 1},
      {"bmp_4", "bmp", 13, 7, 4},
      // Its data end the bitmap after the fourth row from the bottom.
      {"bmp_4_rle", "bmp", 13, 4, 4, 7},
      {"bmp_8", "bmp", 13, 7, 8},
      {"bmp_8_rle", "bmp", 13, 7, 8},
      {"bmp_core_8", "bmp", 13, 7, 8},
      {"bmp_core_24", "bmp", 13, 7, 24},
      {"bmp_16_555", "bmp", 13, 7, 16},
      {"bmp_16_565_bitfields", "bmp", 13, 7, 16},
      {"bmp_16_565_v5", "bmp", 13, 7, 16},
      {"bmp_16_4444_v5", "bmp", 13, 7, 16},
      {"bmp_24", "bmp", 13, 7, 24},
      {"bmp_24_topdown", "bmp", 13, 7, 24},
      {"bmp_32", "bmp", 13, 7, 32},
      {"bmp_32_v4", "bmp", 13, 7, 32},
      {"bmp_32_v5", "bmp", 13, 7, 32},
      // Icons: the largest entry, then the deepest; the colour bitmap built
      // for an icon is 32 bits deep.
      {"ico_dib", "ico", 32, 32, 32},
      {"ico_png", "ico", 48, 48, 32},
      {"ico_deepest", "ico", 16, 16, 32},
      // TGA: always delivered as 24 bits, upright whatever the origin.
      {"tga_16", "tga", 13, 7, 24},
      {"tga_16_rle", "tga", 13, 7, 24},
      {"tga_24", "tga", 13, 7, 24},
      {"tga_24_rle_top", "tga", 13, 7, 24},
      {"tga_32_rle", "tga", 13, 7, 24},
      {"tga_32_top", "tga", 13, 7, 24},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::string path = Fixture(std::string(v.name) + "." + v.extension);
    ASSERT_NE(Load(0, testing::ReadFileBytes(path)), nullptr);
    EXPECT_EQ(ImageWidth(0), v.width);
    EXPECT_EQ(ImageHeight(0), v.height);
    EXPECT_EQ(ImageDepth(0), v.depth);
    const std::vector<Pixel> reference = Reference(v.name);
    const std::size_t size = static_cast<std::size_t>(v.width) * v.height;
    ASSERT_EQ(reference.size(),
              static_cast<std::size_t>(v.width) * std::max(v.height, v.reference_height));
    const std::vector<Pixel> expected(reference.end() - static_cast<std::ptrdiff_t>(size),
                                      reference.end());
    EXPECT_EQ(Pixels(0), expected);
  }
}

TEST_F(LoaderTest, LoadingFreesWhatTheNumberHeld) {
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(Load(0, {}), nullptr);
  EXPECT_FALSE(ImageExists(0));
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(Load(0, Text("no picture")), nullptr);
  EXPECT_FALSE(ImageExists(0));
  // Any number of the store can be loaded, not only the source image.
  EXPECT_NE(Load(3, testing::ReadFileBytes(Fixture("bmp_24.bmp"))), nullptr);
  EXPECT_EQ(Load(kImageSlots, testing::ReadFileBytes(Fixture("bmp_24.bmp"))), nullptr);
}

TEST_F(LoaderTest, TextIsNoPictureOfAnyDecoder) {
  // A line feed third is the value of run-length truecolour in a TGA's
  // image type, and bytes 12 to 15 would give a size; but a text's second
  // byte is never a colour-map type, so no decoder takes it and the picture
  // fallback may try it.
  std::vector<Bytes> texts = {Text("hi\nthis is: abcd and then some more text\n"),
                              Text("hi\nthis is: \x05\x01\x03\x01 and more text to read\n")};
  for (auto& [name, text] : testing::TextFiles()) texts.push_back(text);
  for (const Bytes& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    for (const ImageDecoder& decoder : kDecoders) {
      DecodeJob job;
      job.data = text.data();
      job.size = text.size();
      EXPECT_EQ(decoder.accept(job), Verdict::kNotMine) << decoder.name;
    }
    EXPECT_EQ(LoadImageBytes(0, text.data(), text.size()), LoadOutcome::kNotLoaded);
    EXPECT_FALSE(ImageExists(0));
  }
  // A "BM" file is never offered to the decoders.
  const Bytes bm = Text("BM\nthis is: \x05\x01\x03\x01 and more text to read\n");
  EXPECT_EQ(Load(0, bm), nullptr);
  EXPECT_FALSE(ImageExists(0));
}

TEST_F(LoaderTest, HugeTgaSizesAreRefusedBeforeAllocating) {
  // Pixel data for the largest picture that loads, 32767 x 2.
  Bytes tga(18 + 32767 * 2 * 3, 0);
  tga[2] = 2;
  tga[16] = 24;
  const struct {
    std::uint32_t width, height;
    bool image;
  } cases[] = {{65535, 65535, false}, {32768, 1, false}, {1, 32768, false}, {32767, 16385, false},
               {0, 5, false},         {5, 0, false},     {32767, 2, true},  {2, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Put16(tga, 12, c.width);
    Put16(tga, 14, c.height);
    EXPECT_EQ(Load(0, tga) != nullptr, c.image);
    EXPECT_EQ(ImageExists(0), c.image);
  }
}

TEST_F(LoaderTest, ADecodedPictureWhosePassDoesNotFitIsRefusedForItsLimit) {
  // A header alone: the bitmap would be made before a row is read.
  Bytes tga(18, 0);
  tga[2] = 2;
  tga[16] = 24;
  Put16(tga, 12, 32767);
  Put16(tga, 14, 16384);
  const std::int64_t kept = KeptPixelBufferBytes();  // a bitmap made and freed would stay kept
  const AvailableMemoryOverride low(std::int64_t{4} << 30);
  EXPECT_EQ(LoadImageBytes(0, tga.data(), tga.size()), LoadOutcome::kOverLimit);
  EXPECT_FALSE(ImageExists(0));
  EXPECT_EQ(KeptPixelBufferBytes(), kept);
}

TEST_F(LoaderTest, TruncatedTgaIsTheRowsItsDataHold) {
  // The picture is stored bottom row first: cutting the file inside its
  // fourth row leaves the picture's three bottom rows.
  Bytes tga = testing::ReadFileBytes(Fixture("tga_24.tga"));
  const std::size_t row = 13 * 3;
  tga.resize(18 + 3 * row + 5);
  ASSERT_NE(Load(0, tga), nullptr);
  const std::vector<Pixel> full = Reference("tga_24");
  ASSERT_EQ(ImageWidth(0), 13);
  ASSERT_EQ(ImageHeight(0), 3);
  const std::vector<Pixel> bottom(full.end() - 3 * 13, full.end());
  EXPECT_EQ(Pixels(0), bottom);
  // With the first few bytes of the pixel data only, no row is whole.
  tga.resize(18 + 5);
  EXPECT_EQ(Load(0, tga), nullptr);
  EXPECT_FALSE(ImageExists(0));
}

TEST_F(LoaderTest, UncompressedTgaRowsFollowTheOrigin) {
  // A 3 x 2 top-origin picture cut after four pixels: the first row whole,
  // which is all that loads.
  const Pixel picture[4] = {0xF80000, 0x00F800, 0x0000F8, 0x08F808};
  for (const int bits : {16, 24, 32}) {
    for (const bool right_origin : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (right_origin ? " bits, right origin" : " bits"));
      Bytes tga(18, 0);
      tga[2] = 2;
      Put16(tga, 12, 3);
      Put16(tga, 14, 2);
      tga[16] = static_cast<std::uint8_t>(bits);
      tga[17] = right_origin ? 0x30 : 0x20;
      for (const Pixel p : picture) {
        const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        if (bits == 16) {
          const std::uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
          tga.insert(tga.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        } else {
          tga.insert(tga.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(r)});
          if (bits == 32) tga.push_back(0x80);
        }
      }
      ASSERT_NE(Load(0, tga), nullptr);
      // Five bits widened by repeating their top: 0xF8 -> 0xFF, 0x08 -> 0x08.
      const auto level = [bits](Pixel p) { return bits == 16 ? p | (p >> 5 & 0x070707) : p; };
      const std::vector<Pixel> want =
          right_origin
              ? std::vector<Pixel>{level(picture[2]), level(picture[1]), level(picture[0])}
              : std::vector<Pixel>{level(picture[0]), level(picture[1]), level(picture[2])};
      EXPECT_EQ(ImageHeight(0), 1);
      EXPECT_EQ(Pixels(0), want);
    }
  }
}

// A minimal 40-byte-header bitmap file around `pixels`.
Bytes BitmapFile(std::int32_t width, std::int32_t height, std::uint16_t bits,
                 std::uint32_t compression, const std::vector<std::uint32_t>& palette,
                 const Bytes& pixels) {
  Bytes file(54 + 4 * palette.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 10, static_cast<std::uint32_t>(file.size()));
  Put32(file, 14, 40);
  Put32(file, 18, static_cast<std::uint32_t>(width));
  Put32(file, 22, static_cast<std::uint32_t>(height));
  Put16(file, 26, 1);
  Put16(file, 28, bits);
  Put32(file, 30, compression);
  Put32(file, 46, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) Put32(file, 54 + 4 * i, palette[i]);
  file.insert(file.end(), pixels.begin(), pixels.end());
  Put32(file, 2, static_cast<std::uint32_t>(file.size()));
  return file;
}

TEST_F(LoaderTest, RunLengthDataThatLeavesTheImageIsCutOff) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const Pixel K = 0, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
  struct Case {
    const char* name;
    Bytes data;
    // 4 x 2, or the bottom row alone where the data put no pixel above it;
    // top row first
    std::vector<Pixel> expected;
  };
  const Case cases[] = {
      // A run of 255 in a row of 4 stops at the row's end; the next row starts clean.
      {"long run", {255, 1, 0, 0, 2, 2, 0, 1}, {G, G, K, K, R, R, R, R}},
      // An absolute group longer than the row, then more data.
      {"long absolute", {0, 6, 1, 2, 3, 1, 2, 3, 0, 0, 1, 3, 0, 1}, {B, K, K, K, R, G, B, R}},
      // A delta far past the image ends the decoding.
      {"delta out", {1, 2, 0, 2, 200, 200, 4, 3, 0, 1}, {G, K, K, K}},
      // A delta past the row's end drops the pixels until the next line.
      {"delta right", {0, 2, 3, 0, 3, 1, 0, 0, 1, 3}, {B, K, K, K, K, K, K, R}},
      // More lines than the image has.
      {"extra lines", {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 3, 0, 1}, {G, K, K, K, R, K, K, K}},
      // An absolute group cut by the end of the data, and no end of bitmap.
      {"cut absolute", {1, 3, 0, 8, 1, 1}, {B, K, K, K}},
      // A lone byte at the end.
      {"odd end", {2, 1, 0}, {R, R, K, K}},
      // Indexes past the palette read as black.
      {"index past palette", {2, 200, 2, 3, 0, 1}, {K, K, B, B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = BitmapFile(4, 2, 8, 1, palette, c.data);
    ASSERT_NE(Load(0, file), nullptr);
    EXPECT_EQ(ImageDepth(0), 8);
    EXPECT_EQ(ImageHeight(0), static_cast<std::int32_t>(c.expected.size() / 4));
    EXPECT_EQ(Pixels(0), c.expected);
  }

  // RLE4: a run past the row, and a delta past the image's top.
  const Bytes rle4 = {9, 0x12, 0, 0, 0, 2, 1, 9, 1, 0x33, 0, 1};
  ASSERT_NE(Load(0, BitmapFile(4, 2, 4, 2, palette, rle4)), nullptr);
  EXPECT_EQ(Pixels(0), (std::vector<Pixel>{R, G, R, G}));

  // Data that put no pixel anywhere are no picture, and no other reader is
  // offered them.
  for (const Bytes& nothing : {Bytes{0, 1}, Bytes{0, 0, 0, 0, 0, 2, 3, 0}, Bytes{}}) {
    const Bytes file = BitmapFile(4, 2, 8, 1, palette, nothing);
    EXPECT_EQ(LoadImageBytes(0, file.data(), file.size()), LoadOutcome::kNoData);
    EXPECT_FALSE(ImageExists(0));
  }
}

TEST_F(LoaderTest, BadBitmapHeadersAreRefused) {
  const Bytes row = {1, 2, 3, 0};  // one 24-bit pixel and its padding
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  auto with = [&](const char* name, auto change) {
    Bytes file = BitmapFile(1, 1, 24, 0, {}, row);
    change(file);
    cases.push_back({name, file});
  };
  with("header size 41", [](Bytes& f) { Put32(f, 14, 41); });
  with("header size past the file", [](Bytes& f) { Put32(f, 14, 124); });
  with("header size 0", [](Bytes& f) { Put32(f, 14, 0); });
  with("pixel offset inside the header", [](Bytes& f) { Put32(f, 10, 30); });
  with("pixel offset past the end", [](Bytes& f) { Put32(f, 10, 1000); });
  with("width 0", [](Bytes& f) { Put32(f, 18, 0); });
  with("negative width", [](Bytes& f) { Put32(f, 18, 0xFFFFFFFF); });
  with("width 32768", [](Bytes& f) { Put32(f, 18, 32768); });
  with("height of -2^31", [](Bytes& f) { Put32(f, 22, 0x80000000); });
  with("depth 7", [](Bytes& f) { Put16(f, 28, 7); });
  with("bit fields on 24 bits", [](Bytes& f) { Put32(f, 30, 3); });
  with("bit fields without the masks", [](Bytes& f) {
    Put16(f, 28, 32);
    Put32(f, 30, 3);
    f.resize(58);
  });
  with("run-length 8 on 24 bits", [](Bytes& f) { Put32(f, 30, 1); });
  with("JPEG inside", [](Bytes& f) { Put32(f, 30, 4); });
  with("unknown compression", [](Bytes& f) { Put32(f, 30, 77); });
  with("palette past the end", [](Bytes& f) { Put16(f, 28, 8); });
  with("a billion colours used", [](Bytes& f) {
    Put16(f, 28, 1);
    Put32(f, 46, 1000000000);
  });
  with("top-down run-length", [](Bytes& f) {
    Put16(f, 28, 8);
    Put32(f, 30, 1);
    Put32(f, 22, 0xFFFFFFFF);
    Put32(f, 46, 1);
  });
  // 32767 x 32767 at 32 bits: a stride of 131068 bytes times the height wraps
  // to 131068 * 32767 mod 2^32 = 4294443012 - 4294967296 < 0 in 32 bits.
  with("stride times height wraps", [](Bytes& f) {
    Put32(f, 18, 32767);
    Put32(f, 22, 32767);
    Put16(f, 28, 32);
  });
  // 65537 x 65535 at 8 bits: 65540 * 65535 wraps to a few hundred bytes.
  with("wrapping size, small remainder", [](Bytes& f) {
    Put32(f, 18, 65537);
    Put32(f, 22, 65535);
    Put16(f, 28, 8);
    Put32(f, 46, 1);
  });
  // Valid but without its pixel data.
  with("rows missing", [](Bytes& f) { Put32(f, 22, 3); });
  cases.push_back({"too short for any header", Text("BM0123456789abcdef0123")});
  cases.push_back({"text starting with BM", Text("BMW is a car maker, this is a text file\n")});
  cases.push_back({"zero bytes", {}});
  cases.push_back({"only BM", Text("BM")});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(0, c.file), nullptr);
    EXPECT_FALSE(ImageExists(0));
  }

  // The valid base of the table loads, so each case fails for its own reason.
  ASSERT_NE(Load(0, BitmapFile(1, 1, 24, 0, {}, row)), nullptr);
  EXPECT_EQ(Pixels(0), std::vector<Pixel>{0x030201});
  // The last row's padding may be missing from a file.
  ASSERT_NE(Load(0, BitmapFile(1, 1, 24, 0, {}, {1, 2, 3})), nullptr);
  // More colours used than the depth has are cut to the depth's count.
  Bytes many = BitmapFile(1, 1, 1, 0, {0x112233, 0x445566, 0x778899}, {0x80, 0, 0, 0});
  ASSERT_NE(Load(0, many), nullptr);
  EXPECT_EQ(Pixels(0), std::vector<Pixel>{0x445566});
}

TEST_F(LoaderTest, TruncatedFilesGiveNoImageOrAWholeOne) {
  const char* files[] = {"bmp_1.bmp",      "bmp_4_rle.bmp", "bmp_8_rle.bmp", "bmp_core_8.bmp",
                         "bmp_32_v5.bmp",  "ico_dib.ico",   "ico_png.ico",   "ico_deepest.ico",
                         "tga_16_rle.tga", "tga_32_rle.tga"};
  for (const char* name : files) {
    const Bytes whole = testing::ReadFileBytes(Fixture(name));
    ASSERT_FALSE(whole.empty()) << name;
    for (std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{6}, std::size_t{17}, std::size_t{18},
          std::size_t{40}, std::size_t{60}, whole.size() / 2, whole.size() - 3}) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(size));
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      if (Load(0, cut) != nullptr) {
        // Only a size that the file announced, and a readable picture.
        EXPECT_GE(ImageWidth(0), 1);
        EXPECT_LE(ImageWidth(0), 48);
        EXPECT_LE(ImageHeight(0), 48);
        Pixels(0);
      }
    }
  }
}

// An icon directory of `entries` (width, height, bytes, offset) followed by `body`.
Bytes IconFile(const std::vector<std::array<std::uint32_t, 4>>& entries, const Bytes& body) {
  Bytes file(6 + 16 * entries.size(), 0);
  Put16(file, 2, 1);
  Put16(file, 4, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    file[6 + 16 * i] = static_cast<std::uint8_t>(entries[i][0]);
    file[6 + 16 * i + 1] = static_cast<std::uint8_t>(entries[i][1]);
    Put32(file, 6 + 16 * i + 8, entries[i][2]);
    Put32(file, 6 + 16 * i + 12, entries[i][3]);
  }
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST_F(LoaderTest, BadIconsAreRefusedOrFallBackToAReadableEntry) {
  // A 2 x 2 24-bit DIB entry (header, colour rows, mask rows).
  Bytes dib(40, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, 2);
  Put32(dib, 8, 4);
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  dib.insert(dib.end(), rows.begin(), rows.end());
  dib.insert(dib.end(), 8, 0);  // AND mask
  const std::uint32_t at = 6 + 16 * 2;

  // A huge PNG entry whose data are damaged comes first by size; the loader
  // falls back to the readable DIB entry.
  Bytes png = testing::ReadFileBytes(Fixture("ico_png.ico"));
  ASSERT_GT(png.size(), 200u);
  Bytes broken_png(png.begin() + 6 + 16 * 3, png.end());  // the first PNG entry ...
  broken_png.resize(60);                                  // ... cut inside its data
  broken_png[16] = 0, broken_png[17] = 0, broken_png[18] = 0x7F, broken_png[19] = 0xFF;
  Bytes body = dib;
  body.insert(body.end(), broken_png.begin(), broken_png.end());
  const Bytes fallback = IconFile({{2, 2, static_cast<std::uint32_t>(dib.size()), at},
                                   {0, 0, static_cast<std::uint32_t>(broken_png.size()),
                                    at + static_cast<std::uint32_t>(dib.size())}},
                                  body);
  ASSERT_NE(Load(0, fallback), nullptr);
  EXPECT_EQ(ImageWidth(0), 2);
  EXPECT_EQ(Pixels(0), (std::vector<Pixel>{0x090807, 0x0C0B0A, 0x030201, 0x060504}));

  const std::uint32_t n = static_cast<std::uint32_t>(dib.size());
  struct Case {
    const char* name;
    Bytes file;
  };
  Bytes huge = dib;
  Put32(huge, 4, 32767);
  Put32(huge, 8, 65534);
  const Case cases[] = {
      {"no entries", IconFile({}, dib)},
      {"more entries than the file holds",
       [&] {
         Bytes f = IconFile({{2, 2, n, at}}, {});
         Put16(f, 4, 60000);
         return f;
       }()},
      {"entry past the end", IconFile({{2, 2, n, 5000}, {2, 2, n, 9000}}, dib)},
      {"entry cut short",
       IconFile({{2, 2, n, at}, {2, 2, n, at}}, Bytes(dib.begin(), dib.begin() + 50))},
      {"huge entry without data", IconFile({{0, 0, n, at}, {0, 0, n, at}}, huge)},
      {"cursor, not an icon",
       [&] {
         Bytes f = IconFile({{2, 2, n, at}, {2, 2, n, at}}, dib);
         Put16(f, 2, 2);
         return f;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(0, c.file), nullptr);
    EXPECT_FALSE(ImageExists(0));
  }
}

TEST_F(LoaderTest, ALoadPastItsBudgetIsRefusedByItsReaderAlone) {
  const std::string files[] = {
      testing::LibraryFixture("jpeg_rgb.jpg"),
      testing::LibraryFixture("jpeg_progressive.jpg"),
      testing::LibraryFixture("png_rgb.png"),
      testing::LibraryFixture("png_interlaced.png"),
      testing::LibraryFixture("tiff_lzw.tif"),
      testing::LibraryFixture("tiff_tiled.tif"),
      Fixture("bmp_8_rle.bmp"),
  };
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const Bytes file = testing::ReadFileBytes(path);
    {
      const LoadBudgetOverride spent_at_once(0);
      const LoadOutcome outcome = LoadImageBytes(0, file.data(), file.size());
      EXPECT_TRUE(outcome == LoadOutcome::kOverLimit || outcome == LoadOutcome::kNoData);
      EXPECT_FALSE(ImageExists(0));
    }
    EXPECT_EQ(LoadImageBytes(0, file.data(), file.size()), LoadOutcome::kLoaded);
  }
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
  return Load(0, bytes) != nullptr ? Pixels(0) : std::vector<Pixel>{};
}

Bytes Cut(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST_F(LoaderTest, ADamagedJpegIsTheLinesItsDataHold) {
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

TEST_F(LoaderTest, ATiffWithAStripMissingIsTheRowsBeforeIt) {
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

}  // namespace
}  // namespace mirelight::platform
