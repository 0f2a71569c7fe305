// The library decoders (JPEG 2000, JPEG, PNG, TIFF) called through their
// records on fixtures made by independent encoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/images/formats/decoder.h"
#include "tests/support/hostile_files.h"
#include "tests/support/library_fixtures.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::LibraryFixture;
using mirelight::testing::ReadFileBytes;
using mirelight::testing::Reference;
using mirelight::testing::WriteTempFile;

// Decoder output turned into RGBA whatever depth the decoder wrote, so it compares byte for byte
// with the reference files. The fields stay zero or empty when accept refuses the file.
struct Decoded {
  bool accepted = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;
  std::vector<std::uint8_t> rgba;  // top row first, as the reference files
  RowSpan rows;                    // the rows the decode says hold the file's data
};

// Runs one decoder the way the file loader does: accept on the whole file in
// memory, decode into a zero-filled bitmap with rows padded to 4 bytes,
// release.
Decoded RunDecoder(const ImageDecoder& decoder, const std::string& path,
                   bool first_row_last = true) {
  Decoded result;
  const std::vector<std::uint8_t> file = ReadFileBytes(path);
  DecodeJob job;
  job.data = file.data();
  job.size = file.size();
  // Only kTaken counts as accepted. kOverLimit and every other verdict are refusals here.
  result.accepted = decoder.accept(job) == Verdict::kTaken;
  if (result.accepted) {
    result.width = job.width;
    result.height = job.height;
    result.bits_per_pixel = job.bits_per_pixel;
    const int bytes = job.bits_per_pixel / 8;
    // Rounds each row up to a multiple of 4 bytes: 37 pixels at 3 bytes give 111, padded to 112.
    const std::int32_t stride = (job.width * bytes + 3) & ~3;
    // The buffer is value-initialised, so any row the decode leaves untouched stays zero. The
    // truncated-PNG test relies on this.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * job.height);
    result.rows = decoder.decode(job, bits.data(), stride, first_row_last);
    // Release follows decode only on the accepted path, so a refused job is never released.
    decoder.release(job);
    result.rgba.resize(static_cast<std::size_t>(job.width) * job.height * 4);
    for (std::int32_t y = 0; y < job.height; ++y) {
      const std::uint8_t* row =
          bits.data() + std::size_t(first_row_last ? job.height - 1 - y : y) * stride;
      for (std::int32_t x = 0; x < job.width; ++x) {
        std::uint8_t* out = &result.rgba[(std::size_t(y) * job.width + x) * 4];
        // Bitmap pixels are stored blue, green, red, so bytes 0 and 2 swap to give RGBA. 24-bit
        // pixels get an opaque alpha of 255.
        out[0] = row[x * bytes + 2];
        out[1] = row[x * bytes + 1];
        out[2] = row[x * bytes + 0];
        out[3] = bytes == 4 ? row[x * bytes + 3] : 255;
      }
    }
  }
  return result;
}

// Largest channel difference from the reference (alpha only for 32 bits).
int MaxDifference(const Decoded& d, const std::vector<std::uint8_t>& reference) {
  // A size mismatch returns 256, above any real channel difference of at most 255, so it fails
  // every tolerance.
  if (reference.size() != d.rgba.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    // Alpha is compared only for 32-bit output, because 24-bit pixels were given 255 whatever the
    // reference holds.
    if (i % 4 == 3 && d.bits_per_pixel != 32) continue;
    worst = std::max(worst, std::abs(int(reference[i]) - int(d.rgba[i])));
  }
  return worst;
}

// One fixture, its decoder, and the size, depth and largest channel error expected of it. Grey and
// palette PNGs are expected at 24 bits, and every TIFF at 32.
struct Variant {
  const char* file;
  const ImageDecoder* decoder;
  std::int32_t width, height, bits_per_pixel;
  int tolerance;  // 0 for lossless formats
};

// JPEGs are allowed 2 against djpeg's output. The JPEG-compressed TIFF is allowed 12 and the RGBA
// TIFF 1.
TEST(LibraryDecoders, EveryVariantDecodesToItsReference) {
  const Variant variants[] = {
      {"png_rgb.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_rgba.png", &kPngDecoder, 37, 23, 32, 0},
      {"png_grey.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_grey1.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_grey_alpha.png", &kPngDecoder, 37, 23, 32, 0},
      {"png_palette.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_palette_trns.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_interlaced.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_interlaced_rgba.png", &kPngDecoder, 37, 23, 32, 0},
      {"png_rgb16.png", &kPngDecoder, 37, 23, 24, 0},
      {"png_tall.png", &kPngDecoder, 64, 256, 24, 0},
      // JPEG against djpeg's output of the same file.
      {"jpeg_rgb.jpg", &kJpegDecoder, 74, 46, 24, 2},
      {"jpeg_rgb_444.jpg", &kJpegDecoder, 74, 46, 24, 2},
      {"jpeg_progressive.jpg", &kJpegDecoder, 74, 46, 24, 2},
      {"jpeg_grey.jpg", &kJpegDecoder, 74, 46, 24, 2},
      {"jpeg_grey_source.jpg", &kJpegDecoder, 74, 46, 24, 2},
      {"j2k_rgb.j2k", &kJpeg2000Decoder, 37, 23, 24, 0},
      {"j2k_rgba.j2k", &kJpeg2000Decoder, 37, 23, 32, 0},
      {"j2k_rgb12.j2k", &kJpeg2000Decoder, 37, 23, 24, 0},
      {"tiff_rgb.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_lzw.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_zip.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_packbits.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_tiled.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_strips.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_grey.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_palette.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_rgba.tif", &kTiffDecoder, 37, 23, 32, 1},
      {"tiff_bottom_up.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_jpeg.tif", &kTiffDecoder, 74, 46, 32, 12},
      {"tiff_zstd.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_lzma.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_webp.tif", &kTiffDecoder, 37, 23, 32, 0},
      {"tiff_lerc.tif", &kTiffDecoder, 37, 23, 32, 0},
#ifndef _WIN32
      // The Windows build's libtiff has no JBIG codec: jbigkit is under the
      // GPL, which a static link would extend to the whole program.
      {"tiff_jbig.tif", &kTiffDecoder, 37, 23, 32, 0},
#endif
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.file);
    // The reference is named by the fixture without its extension, so png_rgb.png is checked
    // against png_rgb.
    const std::string stem = std::string(v.file).substr(0, std::string(v.file).rfind('.'));
    // Each fixture is decoded both bottom-up and top-down. Both must give the same image and the
    // full row span.
    for (bool first_row_last : {true, false}) {
      const Decoded d = RunDecoder(*v.decoder, LibraryFixture(v.file), first_row_last);
      ASSERT_TRUE(d.accepted);
      EXPECT_EQ(d.width, v.width);
      EXPECT_EQ(d.height, v.height);
      EXPECT_EQ(d.bits_per_pixel, v.bits_per_pixel);
      EXPECT_LE(MaxDifference(d, Reference(stem)), v.tolerance);
      EXPECT_EQ(d.rows.first, 0);
      EXPECT_EQ(d.rows.count, v.height);
    }
  }
}

TEST(LibraryDecoders, EachFileIsTakenOnlyByItsOwnDecoder) {
  const ImageDecoder* decoders[] = {&kJpeg2000Decoder, &kJpegDecoder, &kPngDecoder, &kTiffDecoder};
  struct Case {
    const char* file;
    const ImageDecoder* taker;  // null: refused by all four
  };
  // A null taker means all four decoders must refuse the file. Otherwise exactly the named decoder
  // must accept it.
  const Case cases[] = {
      {"png_rgb.png", &kPngDecoder},
      {"jpeg_rgb.jpg", &kJpegDecoder},
      {"jpeg_cmyk.jpg", &kJpegDecoder},
      {"j2k_rgb.j2k", &kJpeg2000Decoder},
      {"tiff_lzw.tif", &kTiffDecoder},
      {"j2k_container.jp2", nullptr},     // JP2 file format, not a raw codestream
      {"j2k_grey.j2k", nullptr},          // one component
      {"j2k_subsampled.j2k", nullptr},    // subsampled components
      {"tiff_old_jpeg.tif", nullptr},     // compression 6
      {"tiff_old_deflate.tif", nullptr},  // compression 32946
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Every decoder sees every file, so a decoder that claims another format's file fails here.
    for (const ImageDecoder* decoder : decoders) {
      EXPECT_EQ(RunDecoder(*decoder, LibraryFixture(c.file)).accepted, decoder == c.taker)
          << decoder->name;
    }
  }
}

TEST(LibraryDecoders, CmykJpegComesOutAsRgb) {
  const Decoded d = RunDecoder(kJpegDecoder, LibraryFixture("jpeg_cmyk.jpg"));
  ASSERT_TRUE(d.accepted);
  // A CMYK JPEG still reports 24 bits.
  EXPECT_EQ(d.bits_per_pixel, 24);
  // Converted through CMYK by ImageMagick, so only close to the source.
  EXPECT_LE(MaxDifference(d, Reference("png_rgb")), 48);
}

TEST(LibraryDecoders, TruncatedPngKeepsTheRowsBeforeTheEnd) {
  const Decoded d = RunDecoder(kPngDecoder, LibraryFixture("png_truncated.png"));
  ASSERT_TRUE(d.accepted);
  ASSERT_EQ(d.width, 64);
  ASSERT_EQ(d.height, 256);
  const std::vector<std::uint8_t> reference = Reference("png_tall");
  const std::size_t row_bytes = 64 * 4;
  std::int32_t good_rows = 0;
  // Counts the leading rows that match png_tall exactly, and the first mismatching row ends the
  // count.
  while (good_rows < 256 && std::equal(d.rgba.begin() + good_rows * row_bytes,
                                       d.rgba.begin() + (good_rows + 1) * row_bytes,
                                       reference.begin() + good_rows * row_bytes)) {
    ++good_rows;
  }
  // Half the file holds about half the rows, and the decode says which;
  // everything after them is black.
  EXPECT_GT(good_rows, 100);
  // The bounds of 100 and 156 sit 28 rows either side of half of 256.
  EXPECT_LT(good_rows, 156);
  EXPECT_EQ(d.rows.first, 0);
  EXPECT_EQ(d.rows.count, good_rows);
  // Past the good rows every colour byte must be zero from the zero-filled bitmap. Alpha is
  // skipped because RunDecoder sets it to 255 for 24-bit output.
  for (std::size_t i = good_rows * row_bytes; i < d.rgba.size(); ++i) {
    if (i % 4 != 3) {
      ASSERT_EQ(d.rgba[i], 0) << "byte " << i;
    }
  }
}

// A truncated JPEG is still taken, with the size its frame header announces.
TEST(LibraryDecoders, TruncatedJpegGivesTheAnnouncedSize) {
  const Decoded d = RunDecoder(kJpegDecoder, LibraryFixture("jpeg_truncated.jpg"));
  ASSERT_TRUE(d.accepted);
  EXPECT_EQ(d.width, 74);
  EXPECT_EQ(d.height, 46);
}

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320 and inversion before and after, as PNG
// chunks use.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes v big-endian into b[at] to b[at + 3]; at + 4 must not exceed the vector's size.
void PutBig32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A PNG whose header announces width x height, followed by the real file's
// remaining chunks.
std::vector<std::uint8_t> PngAnnouncing(std::uint32_t width, std::uint32_t height) {
  // After PNG's 8-byte signature come IHDR's length at 8, type at 12, width at 16 and height at
  // 20. Its CRC at 29 covers the 17 bytes of type and data from offset 12, so it is recomputed to
  // leave the announced size as the only thing changed.
  std::vector<std::uint8_t> png = ReadFileBytes(LibraryFixture("png_rgb.png"));
  PutBig32(png, 16, width);
  PutBig32(png, 20, height);
  PutBig32(png, 29, Crc32(png.data() + 12, 17));
  return png;
}

// Headers announcing sizes the store cannot hold are refused before any
// allocation; a size it can hold is announced (and decodes what is there).
TEST(LibraryDecoders, AbsurdSizesAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const ImageDecoder* decoder;
    bool accepted;
  };
  std::vector<std::uint8_t> jpeg = ReadFileBytes(LibraryFixture("jpeg_rgb.jpg"));
  // Scans from just past the start-of-image marker for the first 0xFFC0 frame marker, stopping
  // once a frame header up to byte 8 no longer fits.
  std::size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  auto jpeg_announcing = [&](std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> b = jpeg;
    // In the frame header, marker and length take 4 bytes and precision one, so height sits at +5
    // and width at +7, both big-endian.
    b[sof + 5] = height >> 8;
    b[sof + 6] = height & 0xFF;
    b[sof + 7] = width >> 8;
    b[sof + 8] = width & 0xFF;
    return b;
  };
  const std::vector<std::uint8_t> j2k = ReadFileBytes(LibraryFixture("j2k_rgb.j2k"));
  // After the SOC and SIZ markers, segment length and capabilities come 8 bytes in: width at 8,
  // height at 12, two origin fields, then tile width and height at 24 and 28. A tile of 0 keeps
  // the fixture's tiling.
  auto j2k_announcing = [&](std::uint32_t width, std::uint32_t height, std::uint32_t tile = 0) {
    std::vector<std::uint8_t> b = j2k;
    PutBig32(b, 8, width);  // SIZ: Xsiz, Ysiz
    PutBig32(b, 12, height);
    if (tile != 0) {
      PutBig32(b, 24, tile);  // XTsiz, YTsiz
      PutBig32(b, 28, tile);
    }
    return b;
  };
  // The 4.8 GB is 20000 x 20000 samples of 4 bytes in each of three components. 512-pixel tiles
  // make 40 x 40 = 1600 tiles.
  std::vector<Case> cases;
  // PNG is refused at 30000 x 30000, at a width of 40000 even with 10 rows, at zero width and at
  // 2^31. Only 20000 x 20000 is taken.
  cases.push_back({"png 30000x30000", PngAnnouncing(30000, 30000), &kPngDecoder, false});
  cases.push_back({"png 40000x10", PngAnnouncing(40000, 10), &kPngDecoder, false});
  cases.push_back({"png 0x10", PngAnnouncing(0, 10), &kPngDecoder, false});
  cases.push_back({"png 2^31x1", PngAnnouncing(0x80000000u, 1), &kPngDecoder, false});
  cases.push_back({"png 20000x20000", PngAnnouncing(20000, 20000), &kPngDecoder, true});
  cases.push_back({"jpeg 65000x65000", jpeg_announcing(65000, 65000), &kJpegDecoder, false});
  cases.push_back({"jpeg 30000x30000", jpeg_announcing(30000, 30000), &kJpegDecoder, false});
  cases.push_back({"jpeg 40000x8", jpeg_announcing(40000, 8), &kJpegDecoder, false});
  cases.push_back({"j2k 40000x40000", j2k_announcing(40000, 40000), &kJpeg2000Decoder, false});
  cases.push_back({"j2k 30000x30000", j2k_announcing(30000, 30000), &kJpeg2000Decoder, false});
  // A size the store holds, in few enough tiles for the library, whose
  // 32-bit samples would take 4.8 GB.
  cases.push_back({"j2k 20000x20000", j2k_announcing(20000, 20000, 512), &kJpeg2000Decoder, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeJob job;
    job.data = c.bytes.data();
    job.size = c.bytes.size();
    const bool accepted = c.decoder->accept(job) == Verdict::kTaken;
    EXPECT_EQ(accepted, c.accepted);
    // Release pairs only with a taken accept; refused jobs are never released.
    if (accepted) c.decoder->release(job);
  }
}

TEST(LibraryDecoders, TheJpegDecoderRefusesTooManyScansAndCoefficientsForALimit) {
  // Each stream must be refused as over the limit, not merely as damaged or with any other
  // verdict.
  for (const std::vector<std::uint8_t>& bytes : testing::JpegsOverTheLimits()) {
    DecodeJob job;
    job.data = bytes.data();
    job.size = bytes.size();
    EXPECT_EQ(kJpegDecoder.accept(job), Verdict::kOverLimit);
  }
}

TEST(LibraryDecoders, AbsurdTiffSizesAreRefused) {
  // Width and length rewritten in the first IFD of a little-endian TIFF.
  for (std::uint32_t side : {40000u, 0u}) {
    std::vector<std::uint8_t> tiff = ReadFileBytes(LibraryFixture("tiff_rgb.tif"));
    ASSERT_GE(tiff.size(), 8u);
    // The IFD offset at bytes 4 to 7 and the entry count are read little-endian, which fits only a
    // fixture whose header starts II.
    const std::uint32_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | std::uint32_t(tiff[7]) << 24;
    const int count = tiff[ifd] | tiff[ifd + 1] << 8;
    for (int i = 0; i < count; ++i) {
      // Entries are 12 bytes each after a 2-byte count: tag, type, value count, then the value
      // field.
      std::uint8_t* entry = &tiff[ifd + 2 + 12 * i];
      const int tag = entry[0] | entry[1] << 8;
      // 256 and 257 are the TIFF tags for image width and image length.
      if (tag != 256 && tag != 257) continue;
      entry[2] = 4;  // LONG, one value
      entry[3] = 0;
      entry[4] = 1;
      entry[5] = entry[6] = entry[7] = 0;
      // The side is written little-endian into the value field, making the image side x side. Both
      // 0 and 40000 must be refused.
      for (int k = 0; k < 4; ++k) entry[8 + k] = static_cast<std::uint8_t>(side >> (8 * k));
    }
    // RunDecoder reads by path, so the edited bytes go to a temporary file first.
    EXPECT_FALSE(RunDecoder(kTiffDecoder, WriteTempFile("absurd.tif", tiff)).accepted) << side;
  }
}

TEST(LibraryDecoders, ShortAndEmptyFilesAreRefused) {
  const ImageDecoder* decoders[] = {&kJpeg2000Decoder, &kJpegDecoder, &kPngDecoder, &kTiffDecoder};
  // Each entry is a format's opening bytes with nothing usable after: an empty file, JPEG 2000's
  // start and SIZ markers alone, a JPEG start-of-image alone, seven of PNG's eight signature
  // bytes, and a little-endian TIFF header without its IFD offset.
  const std::vector<std::vector<std::uint8_t>> files = {
      {},
      {0xFF, 0x4F, 0xFF, 0x51},
      {0xFF, 0xD8},
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A},
      {'I', 'I', 42, 0},
  };
  for (const auto& bytes : files) {
    const std::string path = WriteTempFile("short", bytes);
    for (const ImageDecoder* decoder : decoders) {
      EXPECT_FALSE(RunDecoder(*decoder, path).accepted) << decoder->name << " " << bytes.size();
    }
  }
}

}  // namespace
}  // namespace mirelight::platform
