// Hostile files for the loading tests and the loading benchmark, built at
// run time: small files that announce a picture of a given size and demand
// work or memory far beyond it (thousands of JPEG scans, a GIF of thousands
// of frames, metafiles of absurd record counts, JPEG 2000 codestreams of
// tiny precincts or tens of thousands of tiles), beside the nearest files of
// the same kinds that are legitimate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/images/formats/jpeg_header.h"
#include "platform/images/formats/png_header.h"
#include "tests/support/codestreams.h"
#include "tests/support/jpeg_encoder.h"

namespace mirelight::testing {

using Bytes = std::vector<std::uint8_t>;

// A flat grey width x height JPEG, progressive with libjpeg's standard script
// of 10 scans. Every coefficient but DC is 0, so each AC scan is a handful of
// end-of-band runs.
inline Bytes FlatProgressiveJpeg(int width, int height) {
  const std::vector<std::uint32_t> grey(static_cast<std::size_t>(width) * height, 0x808080);
  return EncodeJpeg(grey, width, height, 75, true);
}

// Where the last start-of-scan marker of a JPEG begins (segments skipped by
// their length, entropy-coded data byte by byte).
inline std::size_t LastScanStart(const Bytes& jpeg) {
  std::size_t last = 0;
  for (std::size_t i = 2; i + 3 < jpeg.size();) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] == 0x00 || (jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7)) {
      ++i;
      continue;
    }
    if (jpeg[i + 1] == 0xD9) break;
    if (jpeg[i + 1] == 0xDA) last = i;
    i += 2 + (std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
  }
  return last;
}

// The flat progressive JPEG with its last scan (a refinement of the luma's
// AC coefficients) repeated until the file has `scans` scans. The decoder
// only warns about a repeated refinement, and each one costs a pass over all
// of the luma's blocks.
inline Bytes ManyScanJpeg(int width, int height, int scans) {
  const Bytes plain = FlatProgressiveJpeg(width, height);
  const std::size_t last = LastScanStart(plain);
  const std::size_t end = plain.size() - 2;  // the end-of-image marker
  Bytes bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(end));
  for (int s = 10; s < scans; ++s) {
    bytes.insert(bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(last),
                 plain.begin() + static_cast<std::ptrdiff_t>(end));
  }
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

// A legitimate JPEG that carries, in an application segment, a copy of a
// many-scan JPEG (as a thumbnail would be): the scans of the segment are
// not the file's.
inline Bytes JpegWithManyScansInASegment(int width, int height) {
  const Bytes plain = FlatProgressiveJpeg(width, height);
  const Bytes inner = ManyScanJpeg(16, 16, 4 * platform::kMostJpegScans);
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE9};
  const std::size_t length = inner.size() + 2;
  bytes.push_back(static_cast<std::uint8_t>(length >> 8));
  bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  bytes.insert(bytes.end(), plain.begin() + 2, plain.end());
  return bytes;
}

// `jpeg` with the size in its frame header (the first `frame` marker)
// replaced.
inline Bytes WithFrameSize(Bytes jpeg, std::uint8_t frame, int width, int height) {
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == frame) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

// The flat progressive JPEG with the size in its frame header replaced: the
// scans stay those of the small picture.
inline Bytes JpegAnnouncing(int width, int height) {
  return WithFrameSize(FlatProgressiveJpeg(64, 64), 0xC2, width, height);
}

// JPEGs that the JPEG decoder refuses for a limit: one scan more than
// MaxJpegScans allows at 64 x 64 and at 2000 x 1000 (a larger picture may
// have fewer scans: 201 are too many for 2000 x 1000), and a progressive one
// whose coefficients would take more than kMaxJpegCoefficientBytes.
inline std::vector<Bytes> JpegsOverTheLimits() {
  return {ManyScanJpeg(64, 64, platform::MaxJpegScans(64, 64) + 1),
          ManyScanJpeg(2000, 1000, platform::MaxJpegScans(2000, 1000) + 1),
          JpegAnnouncing(30000, 16000)};
}

// The many-scan JPEG of width x height with as many scans as MaxJpegScans
// allows.
inline Bytes JpegAtTheScanLimit(int width, int height) {
  return ManyScanJpeg(width, height, platform::MaxJpegScans(width, height));
}

inline void PutLe16(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void PutLe32(Bytes& bytes, std::uint32_t value) {
  PutLe16(bytes, value & 0xFFFF);
  PutLe16(bytes, value >> 16);
}

// A width x height GIF (black and white palette) of `frames` frames, each a
// single black pixel in the top-left corner.
inline Bytes ManyFrameGif(int width, int height, int frames) {
  Bytes bytes = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(bytes, static_cast<std::uint32_t>(width));
  PutLe16(bytes, static_cast<std::uint32_t>(height));
  bytes.insert(bytes.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // 2 colours
  for (int f = 0; f < frames; ++f) {
    bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});  // 1 x 1 at 0, 0
    // Code size 2; clear (4), pixel 0, end (5) in 3-bit codes.
    bytes.insert(bytes.end(), {2, 2, 0x44, 0x01, 0});
  }
  bytes.push_back(0x3B);
  return bytes;
}

// A width x height GIF (black and white palette) of one frame over the whole
// screen whose LZW data, in 3-bit codes of code size 2 (clear 4, end 5), are
// `codes`, then the end code.
inline Bytes GifOfCodes(int width, int height, const std::vector<std::uint8_t>& codes) {
  Bytes bytes = ManyFrameGif(width, height, 0);
  bytes.pop_back();  // the trailer
  bytes.push_back(0x2C);
  for (const int side : {0, 0, width, height}) PutLe16(bytes, static_cast<std::uint32_t>(side));
  bytes.insert(bytes.end(), {0, 2});
  Bytes data;
  std::uint32_t buffer = 0;
  int bits = 0;
  const auto put = [&](std::uint32_t code) {
    buffer |= code << bits;
    for (bits += 3; bits >= 8; bits -= 8, buffer >>= 8) data.push_back(buffer & 0xFF);
  };
  for (const std::uint8_t code : codes) put(code);
  put(5);
  if (bits > 0) data.push_back(buffer & 0xFF);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - at);
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  bytes.insert(bytes.end(), {0, 0x3B});
  return bytes;
}

// The GIF of `count` clear codes alone: a frame whose data yield no pixel.
inline Bytes GifOfClearCodes(int width, int height, std::size_t count) {
  return GifOfCodes(width, height, std::vector<std::uint8_t>(count, 4));
}

// The GIF whose data fill the top `rows` rows of its frame with white: a
// clear code before every two pixels keeps the codes 3 bits wide.
inline Bytes GifFillingRows(int width, int height, int rows) {
  std::vector<std::uint8_t> codes;
  for (std::int64_t p = 0; p < std::int64_t{width} * rows; p += 2) {
    codes.insert(codes.end(), {4, 1, 1});
  }
  return GifOfCodes(width, height, codes);
}

// An icon file of one image, a bitmap whose header announces width x height
// (its height field counts the mask rows too) and holds no pixels.
inline Bytes IconAnnouncing(std::int32_t width, std::int32_t height) {
  Bytes bytes = {0, 0, 1, 0, 1, 0};
  bytes.insert(bytes.end(), {0, 0, 0, 0, 1, 0, 32, 0});
  PutLe32(bytes, 40);  // bytes of the image
  PutLe32(bytes, 22);  // where it starts
  PutLe32(bytes, 40);
  PutLe32(bytes, static_cast<std::uint32_t>(width));
  PutLe32(bytes, static_cast<std::uint32_t>(height) * 2);
  PutLe16(bytes, 1);
  PutLe16(bytes, 32);
  for (int i = 0; i < 6; ++i) PutLe32(bytes, 0);
  return bytes;
}

// One metafile record: its length in words, its function, its parameters.
struct WmfRecord {
  std::uint32_t words;
  std::uint16_t function;
  std::vector<std::uint16_t> parameters;
};

inline WmfRecord WmfRecordOf(std::uint16_t function, std::vector<std::uint16_t> parameters) {
  return {static_cast<std::uint32_t>(3 + parameters.size()), function, std::move(parameters)};
}

// Metafile units to the inch: 254 units of 10 HIMETRIC each.
inline constexpr int kWmfUnitsPerInch = 254;

// Metafile units for `pixels` at 96 dots per inch: the fewest that convert
// back to `pixels` (up to 12000).
inline std::uint16_t WmfUnits(int pixels) {
  return static_cast<std::uint16_t>((pixels * kWmfUnitsPerInch + 95) / 96);
}

// A placeable metafile whose bounding box runs from 0, 0 to right, bottom
// at `units_per_inch`, holding `records` and then the end-of-file record; a
// record's words are written as it says, its parameters as they are.
inline Bytes WmfInUnits(std::uint16_t right, std::uint16_t bottom, std::uint16_t units_per_inch,
                        const std::vector<WmfRecord>& records) {
  Bytes bytes;
  PutLe32(bytes, 0x9AC6CDD7u);
  const std::uint16_t header[] = {0, 0, 0, right, bottom, units_per_inch, 0, 0};
  for (std::uint16_t word : header) PutLe16(bytes, word);
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < 20; i += 2) checksum ^= bytes[i] | bytes[i + 1] << 8;
  PutLe16(bytes, checksum);
  std::uint32_t total = 9 + 3, largest = 3;
  for (const WmfRecord& r : records) {
    total += static_cast<std::uint32_t>(3 + r.parameters.size());
    if (3 + r.parameters.size() > largest)
      largest = static_cast<std::uint32_t>(3 + r.parameters.size());
  }
  PutLe16(bytes, 1);
  PutLe16(bytes, 9);
  PutLe16(bytes, 0x300);
  PutLe32(bytes, total);
  PutLe16(bytes, 1);  // room for the one object (a font) that a record may create
  PutLe32(bytes, largest);
  PutLe16(bytes, 0);
  for (const WmfRecord& r : records) {
    PutLe32(bytes, r.words);
    PutLe16(bytes, r.function);
    for (std::uint16_t word : r.parameters) PutLe16(bytes, word);
  }
  PutLe32(bytes, 3);  // end of file
  PutLe16(bytes, 0);
  return bytes;
}

// A placeable metafile whose bounding box converts to width x height pixels
// at 96 dots per inch, holding `records`.
inline Bytes Wmf(int width, int height, const std::vector<WmfRecord>& records) {
  return WmfInUnits(WmfUnits(width), WmfUnits(height), kWmfUnitsPerInch, records);
}

// Metafile records: a rectangle (bottom, right, top, left), a polyline of
// the points given as they are, the same with a point count of its own.
inline WmfRecord WmfRectangle(std::uint16_t right, std::uint16_t bottom) {
  return WmfRecordOf(0x041B, {bottom, right, 0, 0});
}
inline WmfRecord WmfPolyline(std::uint16_t count, std::vector<std::uint16_t> points) {
  points.insert(points.begin(), count);
  return WmfRecordOf(0x0325, std::move(points));
}

// An icon of one 16 x 16 image with all its pixels, whose directory then
// claims `count` entries, padded with zeros to `size` bytes: the directory
// runs past the end of the file.
inline Bytes IconClaimingEntries(std::uint16_t count, std::size_t size) {
  Bytes bytes = IconAnnouncing(16, 16);
  bytes[6 + 8] = 0x68;  // the image's bytes: header, colours and mask
  bytes[6 + 9] = 0x04;
  bytes.resize(22 + 0x468, 0);
  bytes[4] = static_cast<std::uint8_t>(count & 0xFF);
  bytes[5] = static_cast<std::uint8_t>(count >> 8);
  if (bytes.size() < size) bytes.resize(size, 0);
  return bytes;
}

// An icon of `entries` images, each a 32-bit bitmap header announcing
// width x height whose pixels the file does not hold.
inline Bytes IconOfManyEntries(int entries, std::int32_t width, std::int32_t height) {
  const Bytes one = IconAnnouncing(width, height);
  const Bytes header(one.begin() + 22, one.end());
  Bytes bytes = {0, 0, 1, 0};
  PutLe16(bytes, static_cast<std::uint32_t>(entries));
  const std::size_t images = 6 + std::size_t{16} * static_cast<std::size_t>(entries);
  for (int e = 0; e < entries; ++e) {
    bytes.insert(bytes.end(), {0, 0, 0, 0, 1, 0, 32, 0});
    PutLe32(bytes, static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4 + 40);
    PutLe32(bytes,
            static_cast<std::uint32_t>(images + header.size() * static_cast<std::size_t>(e)));
  }
  for (int e = 0; e < entries; ++e) bytes.insert(bytes.end(), header.begin(), header.end());
  return bytes;
}

// A polygon of `count` points that zigzags between the top and the bottom of
// a right x bottom canvas, every edge crossing all of its rows.
inline WmfRecord WmfZigzagPolygon(std::uint16_t count, std::uint16_t right, std::uint16_t bottom) {
  std::vector<std::uint16_t> parameters = {count};
  for (std::uint32_t p = 0; p < count; ++p) {
    parameters.push_back(static_cast<std::uint16_t>(p * right / count));
    parameters.push_back(p % 2 == 0 ? 0 : bottom);
  }
  return WmfRecordOf(0x0324, std::move(parameters));
}

// A font of `height` units selected, then 16 letters written with it.
inline std::vector<WmfRecord> WmfTextOfHeight(std::int16_t height) {
  std::vector<std::uint16_t> font = {static_cast<std::uint16_t>(height), 0, 0, 0, 400, 0, 0, 0, 0};
  const char face[] = "Helvetica";  // with its ending zero: 10 bytes, 5 words
  for (std::size_t c = 0; c < sizeof face; c += 2) {
    font.push_back(static_cast<std::uint16_t>(face[c] | face[c + 1] << 8));
  }

  font.resize(9 + 16, 0);
  return {WmfRecordOf(0x02FB, std::move(font)), WmfRecordOf(0x012D, {0}),
          WmfRecordOf(0x0521, {16, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141,
                               100, 0})};
}

// A GIF whose first block, a comment, claims more bytes than follow it.
inline Bytes GifWithBlockPastTheEnd(int width, int height) {
  Bytes bytes = ManyFrameGif(width, height, 1);
  bytes.insert(bytes.begin() + 19, {0x21, 0xFE, 0xFF, 'h', 'i'});
  bytes.resize(19 + 5);
  return bytes;
}

// A device-independent bitmap of width x height at 24 bits, white, with an
// info header of 40 bytes and `rows` of its rows.
inline Bytes WhiteDib(std::int32_t width, std::int32_t height, std::int32_t rows) {
  Bytes dib;
  PutLe32(dib, 40);
  PutLe32(dib, static_cast<std::uint32_t>(width));
  PutLe32(dib, static_cast<std::uint32_t>(height));
  PutLe16(dib, 1);
  PutLe16(dib, 24);
  for (int i = 0; i < 6; ++i) PutLe32(dib, 0);
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  dib.insert(dib.end(), stride * static_cast<std::size_t>(rows), 0xFF);
  return dib;
}

// A metafile record of `function` whose parameters are `words` and then
// `bytes` (padded to whole words).
inline WmfRecord WmfRecordWithBytes(std::uint16_t function, std::vector<std::uint16_t> words,
                                    const Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    words.push_back(
        static_cast<std::uint16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8));
  }
  return WmfRecordOf(function, std::move(words));
}

// A stretched bitmap (source copied) of `dib`, of width x height, over the
// right x bottom units of the canvas.
inline WmfRecord WmfStretchDib(std::uint16_t right, std::uint16_t bottom, std::uint16_t width,
                               std::uint16_t height, const Bytes& dib) {
  return WmfRecordWithBytes(0x0F43, {0x0020, 0x00CC, 0, height, width, 0, 0, bottom, right, 0, 0},
                            dib);
}

// An enhanced metafile record: type, length (counted from the values), values.
inline Bytes EmfRecord(std::uint32_t type, const std::vector<std::uint32_t>& values,
                       std::uint32_t length = 0) {
  Bytes record;
  PutLe32(record, type);
  PutLe32(record, length != 0 ? length : static_cast<std::uint32_t>(8 + 4 * values.size()));
  for (const std::uint32_t v : values) PutLe32(record, v);
  return record;
}

// An enhanced metafile of a header record and the given records, then the
// end-of-file record, whose bounds run from 0, 0 to width, height and whose
// frame converts to width x height pixels at 96 dots per inch.
inline Bytes EmfOfSize(std::uint32_t width, std::uint32_t height,
                       const std::vector<Bytes>& records) {
  Bytes body;
  for (const Bytes& record : records) body.insert(body.end(), record.begin(), record.end());
  const Bytes eof = EmfRecord(14, {0, 0, 0});
  body.insert(body.end(), eof.begin(), eof.end());
  Bytes emf;
  PutLe32(emf, 1);
  PutLe32(emf, 88);
  const std::uint32_t frame_width = (width * 2540 + 95) / 96;
  const std::uint32_t frame_height = (height * 2540 + 95) / 96;
  for (const std::uint32_t v : {0u, 0u, width, height, 0u, 0u, frame_width, frame_height}) {
    PutLe32(emf, v);
  }
  PutLe32(emf, 0x464D4520u);  // " EMF"
  PutLe32(emf, 0x10000);
  PutLe32(emf, static_cast<std::uint32_t>(88 + body.size()));
  PutLe32(emf, static_cast<std::uint32_t>(records.size() + 2));
  while (emf.size() < 88) emf.push_back(0);
  emf.insert(emf.end(), body.begin(), body.end());
  return emf;
}

// Stretched device bits (source copied) of a bitmap's info header `dib`
// (40 bytes) and its pixel data, of width x height, over the whole frame of
// an enhanced metafile of right x bottom device units.
inline Bytes EmfStretchDibits(std::uint32_t right, std::uint32_t bottom, std::uint32_t width,
                              std::uint32_t height, const Bytes& dib) {
  const std::uint32_t bits = static_cast<std::uint32_t>(dib.size() - 40);
  std::vector<std::uint32_t> values = {0,   0,    right, bottom,     0,     0,
                                       0,   0,    width, height,     80,    40,
                                       120, bits, 0,     0x00CC0020, right, bottom};
  Bytes padded = dib;
  padded.resize((padded.size() + 3) / 4 * 4, 0);
  for (std::size_t i = 0; i < padded.size(); i += 4) {
    values.push_back(padded[i] | padded[i + 1] << 8 | padded[i + 2] << 16 |
                     static_cast<std::uint32_t>(padded[i + 3]) << 24);
  }
  return EmfRecord(81, values);
}

// The same of an inch by half an inch.
inline Bytes Emf(const std::vector<Bytes>& records) {
  return EmfOfSize(96, 48, records);
}

// The CRC of the PNG chunks below (their big-endian words: PutBe32).
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small sequential colour JPEG (4:2:0), Huffman or arithmetic-coded, with
// the size in its frame header replaced: its data hold a few blocks of the
// announced picture.
inline Bytes SequentialJpegAnnouncing(int width, int height, bool arithmetic = false) {
  const std::vector<std::uint32_t> grey(16 * 16, 0x808080);
  return WithFrameSize(EncodeJpeg(grey, 16, 16, 75, JpegCoding{.arithmetic = arithmetic}),
                       arithmetic ? 0xC9 : 0xC0, width, height);
}

// The sequential JPEG announcing width x height with a restart after every
// MCU and, for its entropy-coded data, `markers` restart markers alone.
inline Bytes RestartMarkerJpeg(int width, int height, int markers) {
  const Bytes plain = SequentialJpegAnnouncing(width, height);
  const std::size_t scan = LastScanStart(plain);
  const std::size_t data = scan + 2 + (std::size_t{plain[scan + 2]} << 8 | plain[scan + 3]);
  Bytes bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(scan));
  bytes.insert(bytes.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});  // a restart interval of 1
  bytes.insert(bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(scan),
               plain.begin() + static_cast<std::ptrdiff_t>(data));
  for (int m = 0; m < markers; ++m) {
    bytes.insert(bytes.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + m % 8)});
  }
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

inline void PutPngChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, Crc32(png.data() + start, png.size() - start));
}

// The signature and header chunk of an 8-bit truecolour PNG of width x height.
inline Bytes PngHeaderChunk(std::uint32_t width, std::uint32_t height) {
  Bytes png(std::begin(platform::kPngSignature), std::end(platform::kPngSignature));
  Bytes header;
  PutBe32(header, width);
  PutBe32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutPngChunk(png, "IHDR", header);
  return png;
}

// A truecolour PNG of width x height whose one IDAT holds `zlib`.
inline Bytes Png(std::uint32_t width, std::uint32_t height, const Bytes& zlib) {
  Bytes png = PngHeaderChunk(width, height);
  PutPngChunk(png, "IDAT", zlib);
  PutPngChunk(png, "IEND", {});
  return png;
}

// A zlib stream of `count` zero bytes in stored blocks.
inline Bytes StoredZeros(std::uint32_t count) {
  Bytes zlib = {0x78, 0x01};
  std::uint32_t left = count;
  do {
    const auto block = static_cast<std::uint16_t>(std::min<std::uint32_t>(left, 0xFFFF));
    left -= block;
    zlib.insert(
        zlib.end(),
        {static_cast<std::uint8_t>(left == 0 ? 1 : 0), static_cast<std::uint8_t>(block & 0xFF),
         static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(~block & 0xFF),
         static_cast<std::uint8_t>(~block >> 8 & 0xFF)});
    zlib.insert(zlib.end(), block, 0);
  } while (left > 0);
  PutBe32(zlib, count % 65521 << 16 | 1);
  return zlib;
}

// A legitimate black truecolour PNG of width x height whose data follow
// `empty` IDAT chunks of no bytes, as some encoders write them.
inline Bytes PngAfterEmptyChunks(std::uint32_t width, std::uint32_t height, int empty) {
  const Bytes png = Png(width, height, StoredZeros((width * 3 + 1) * height));
  const std::size_t data = 8 + 25;  // the signature and the header chunk
  Bytes bytes(png.begin(), png.begin() + data);
  Bytes chunk;
  PutPngChunk(chunk, "IDAT", {});
  for (int c = 0; c < empty; ++c) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  bytes.insert(bytes.end(), png.begin() + data, png.end());
  return bytes;
}

// A zlib stream of `leading` zero bytes and then `tail_matches` times 258 more
// zero bytes, each a match of one fixed-Huffman code: 13 bits for 258 bytes.
inline Bytes ZerosWithLongTail(int leading, std::uint32_t tail_matches) {
  Bytes zlib = {0x78, 0x01};
  std::uint32_t buffer = 0;
  int bits = 0;
  // Huffman codes go into the stream from their first bit on.
  const auto put_code = [&](std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      buffer |= (code >> i & 1) << bits;
      if (++bits == 8) {
        zlib.push_back(static_cast<std::uint8_t>(buffer));
        buffer = 0;
        bits = 0;
      }
    }
  };
  put_code(0b110, 3);  // the last block; block type 1 (fixed codes), low bit first
  for (int i = 0; i < leading; ++i) put_code(0b00110000, 8);  // literal 0
  for (std::uint32_t i = 0; i < tail_matches; ++i) {
    put_code(0b11000101, 8);  // length 258
    put_code(0, 5);           // distance 1
  }
  put_code(0, 7);  // end of block
  if (bits > 0) zlib.push_back(static_cast<std::uint8_t>(buffer));
  const std::uint64_t total =
      std::uint64_t{static_cast<std::uint32_t>(leading)} + 258ull * tail_matches;
  PutBe32(zlib, static_cast<std::uint32_t>(total % 65521) << 16 | 1);
  return zlib;
}

inline void PutTiffEntry(Bytes& tiff, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         std::uint32_t value) {
  PutLe16(tiff, tag);
  PutLe16(tiff, type);
  PutLe32(tiff, count);
  PutLe32(tiff, value);
}

// An uncompressed little-endian grey TIFF of width x height in strips of
// `rows_per_strip` rows of `bits`-bit samples of `sample_format` (1 unsigned
// integers, 3 floating point). Only the strips before `present_strips` are
// in the file, each `strip_bytes` long (0: its rows' whole length); the
// others point past its end. `orientation` is the TIFF tag's (1: the first
// row is the top one, 4: the bottom one).
inline Bytes GreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t rows_per_strip,
                      std::uint16_t bits, std::uint16_t sample_format, std::uint32_t present_strips,
                      std::uint32_t strip_bytes = 0, std::uint16_t orientation = 1) {
  const std::uint32_t strips = (height + rows_per_strip - 1) / rows_per_strip;
  if (strip_bytes == 0) strip_bytes = rows_per_strip * width * bits / 8;
  const std::uint32_t entries = 11;
  const std::uint32_t ifd = 8, arrays = ifd + 2 + 12 * entries + 4;
  const std::uint32_t pixels = arrays + 8 * strips;
  Bytes tiff = {'I', 'I', 42, 0};
  PutLe32(tiff, ifd);
  PutLe16(tiff, entries);
  PutTiffEntry(tiff, 256, 4, 1, width);
  PutTiffEntry(tiff, 257, 4, 1, height);
  PutTiffEntry(tiff, 258, 3, 1, bits);
  PutTiffEntry(tiff, 259, 3, 1, 1);
  PutTiffEntry(tiff, 262, 3, 1, 1);  // black is zero
  PutTiffEntry(tiff, 273, 4, strips, strips == 1 ? pixels : arrays);
  PutTiffEntry(tiff, 274, 3, 1, orientation);
  PutTiffEntry(tiff, 277, 3, 1, 1);
  PutTiffEntry(tiff, 278, 4, 1, rows_per_strip);
  PutTiffEntry(tiff, 279, 4, strips, strips == 1 ? strip_bytes : arrays + 4 * strips);
  PutTiffEntry(tiff, 339, 3, 1, sample_format);
  PutLe32(tiff, 0);
  for (std::uint32_t s = 0; s < strips; ++s) {
    PutLe32(tiff, s < present_strips ? pixels + s * strip_bytes : 0x7FFFFFF0u);
  }
  for (std::uint32_t s = 0; s < strips; ++s) PutLe32(tiff, strip_bytes);
  for (std::uint32_t s = 0; s < present_strips; ++s) {
    for (std::uint32_t i = 0; i < strip_bytes; ++i)
      tiff.push_back(static_cast<std::uint8_t>(i * 7 + s));
  }
  return tiff;
}

// An 8-bit run-length bitmap file of width x height (bottom-up) whose pixel
// data are `data`.
inline Bytes RleBitmap(std::uint32_t width, std::uint32_t height, const Bytes& data) {
  Bytes bytes = {'B', 'M'};
  PutLe32(bytes, static_cast<std::uint32_t>(14 + 40 + 8 + data.size()));
  PutLe32(bytes, 0);
  PutLe32(bytes, 14 + 40 + 8);
  PutLe32(bytes, 40);
  PutLe32(bytes, width);
  PutLe32(bytes, height);
  PutLe16(bytes, 1);
  PutLe16(bytes, 8);
  PutLe32(bytes, 1);  // RLE8
  PutLe32(bytes, static_cast<std::uint32_t>(data.size()));
  PutLe32(bytes, 0);
  PutLe32(bytes, 0);
  PutLe32(bytes, 2);  // colours used
  PutLe32(bytes, 0);
  PutLe32(bytes, 0x000000);
  PutLe32(bytes, 0xFFFFFF);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A run-length 24-bit TGA of width x height (bottom origin) whose data are
// `packets` runs of 128 grey pixels.
inline Bytes RleTga(std::uint16_t width, std::uint16_t height, int packets) {
  Bytes bytes = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe16(bytes, width);
  PutLe16(bytes, height);
  bytes.insert(bytes.end(), {24, 0});
  for (int p = 0; p < packets; ++p) bytes.insert(bytes.end(), {0xFF, 0x80, 0x80, 0x80});
  return bytes;
}

// An icon file of one image, `image` (a PNG file, say).
inline Bytes IconOf(const Bytes& image) {
  Bytes bytes = {0, 0, 1, 0, 1, 0};
  bytes.insert(bytes.end(), {0, 0, 0, 0, 1, 0, 32, 0});
  PutLe32(bytes, static_cast<std::uint32_t>(image.size()));
  PutLe32(bytes, 22);  // where it starts
  bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

// A truecolour PNG of width x height whose image data are stored blocks of
// zeros (every row unfiltered and black) for its first `rows` rows, and
// then end with the file: no further block, no end of the stream, no end
// chunk. Deflate's blocks of stored bytes make it about as large as those
// rows' bytes.
inline Bytes PngCutAfterRows(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
  Bytes png = PngHeaderChunk(width, height);
  Bytes zlib = {0x78, 0x01};
  for (std::uint64_t left = std::uint64_t{rows} * (1 + 3 * std::uint64_t{width}); left > 0;) {
    const auto count = static_cast<std::uint16_t>(std::min<std::uint64_t>(left, 65535));
    zlib.insert(
        zlib.end(),
        {0, static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8),
         static_cast<std::uint8_t>(~count & 0xFF), static_cast<std::uint8_t>(~count >> 8 & 0xFF)});
    zlib.insert(zlib.end(), count, 0);
    left -= count;
  }
  PutPngChunk(png, "IDAT", zlib);
  return png;
}

// Text files that a careless reader takes for a picture: each has a line
// feed as its third byte, the value of run-length truecolour in a TGA's
// image-type field, and its bytes 12 to 15 read as a TGA's size.
inline std::vector<std::pair<std::string, Bytes>> TextFiles() {
  const auto bytes = [](const char* text) { return Bytes(text, text + std::strlen(text)); };
  return {
      {"a script", bytes("cd\n# build and run\nmake -j3 all\n./mirelight\n")},
      {"a letter", bytes("Hi\n\nThe pictures you sent came through; the third one is the "
                         "best. I will print it next week.\n\nSee you soon\n")},
      {"a text with CRLF line ends", bytes("A\r\nshort line of text, ended as DOS ends it\r\n")},
  };
}

// A file of the table, with the picture it loads as, or none.
struct HostileFile {
  std::string name;
  Bytes bytes;
  bool loads;              // a picture of the announced size, else refused
  std::int32_t width = 0;  // the picture's size at 96 dots per inch when it loads
  std::int32_t height = 0;
  // Taken by its decoder in the list, which answers for it alone: the
  // loader offers it to no other reader.
  bool decoders_only = false;
};

// The table for pictures of width x height (at least 64 x 64).
inline std::vector<HostileFile> HostileFiles(int width, int height) {
  const int limit = platform::MaxJpegScans(width, height);
  std::vector<HostileFile> files;
  files.push_back({"jpeg of 20000 scans", ManyScanJpeg(width, height, 20000), false});
  files.push_back({"jpeg one scan over the limit", ManyScanJpeg(width, height, limit + 1), false});
  files.push_back(
      {"jpeg at the scan limit", ManyScanJpeg(width, height, limit), true, width, height});
  files.push_back({"jpeg with many scans in a segment", JpegWithManyScansInASegment(width, height),
                   true, width, height});
  // 30000 x 16000 fits the image store, but its coefficients need 2.9 GB.
  files.push_back({"progressive jpeg of 30000 x 16000", JpegAnnouncing(30000, 16000), false});
  files.push_back({"ico of 40000 x 40000", IconAnnouncing(40000, 40000), false});
  files.push_back({"gif of 10000 frames", ManyFrameGif(width, height, 10000), true, width, height});
  const std::uint16_t right = WmfUnits(width), bottom = WmfUnits(height);
  files.push_back({"wmf of one rectangle", Wmf(width, height, {WmfRectangle(right, bottom)}), true,
                   width, height});
  files.push_back({"wmf polyline of 32767 points in 2",
                   Wmf(width, height, {WmfPolyline(32767, {0, 0, 9, 9})}), false});
  files.push_back({"wmf polypolygon of 65535 points in 1",
                   Wmf(width, height, {WmfRecordOf(0x0538, {1, 65535, 0, 0})}), false});
  files.push_back(
      {"wmf record of 0 words", Wmf(width, height, {{0, 0x041B, {bottom, right, 0, 0}}}), false});
  files.push_back({"wmf record of 2^31 words",
                   Wmf(width, height, {{0x80000000u, 0x041B, {bottom, right, 0, 0}}}), false});
  files.push_back({"wmf of 200000 rectangles",
                   Wmf(width, height, std::vector<WmfRecord>(200000, WmfRectangle(right, bottom))),
                   false});
  // JPEG 2000: about a hundred bytes whose headers set OpenJPEG up for
  // gigabytes. (The picture object reads no JPEG 2000, so the legitimate
  // codestreams beside them are in the decoder's own tests.)
  const J2kCoding tiny_precincts{.precinct = 1};
  files.push_back({"j2k of 1024 x 1024 in precincts of 2 x 2",
                   FlatJ2k({1024, 1024, 1024, 1024, 3, tiny_precincts}), false});
  files.push_back({"j2k of 62500 tiles, one written",
                   FlatJ2k({13000, 13000, 52, 52, 3, {.levels = 2}}, 1), false});
  files.push_back({"j2k of 13000 x 13000, one tile of four written",
                   FlatJ2k({13000, 13000, 6500, 6500, 3, {}}, 1), false});
  // A tile-part announcing 4 GiB, far past the end of the file, which
  // OpenJPEG would allocate before reading the few bytes there are.
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  const J2kLayout one_tile{w, h, w, h, 3, {}};
  files.push_back(
      {"j2k whose tile-part announces 4 GiB",
       WithTilePartLength(FlatJ2k(one_tile), J2kMainHeader(one_tile).size(), 0xFFFFFFFFu), true,
       width, height, true});
  files.push_back({"j2k whose tile-part of 4 GiB hides in a marker segment OpenJPEG skips",
                   J2kTilePartInAnUnknownSegment(one_tile, 0xFFFFFFFFu), true, width, height,
                   true});
  // Files whose data end long before the picture they announce, or that no
  // reader can decode: each is the rows its data hold, or nothing, and the
  // picture readers see none of the JPEGs and bitmaps among them.
  files.push_back(
      {"jpeg of 32767 x 16383 in one 16 x 16 scan", SequentialJpegAnnouncing(32767, 16383), false});
  files.push_back({"arithmetic-coded jpeg of 32767 x 16383 in one 16 x 16 scan",
                   SequentialJpegAnnouncing(32767, 16383, true), false});
  files.push_back({"jpeg of 32767 x 16383 of restart markers only",
                   RestartMarkerJpeg(32767, 16383, 4000), false});
  files.push_back({"progressive jpeg of 16000 x 8000 cut in its first scan",
                   JpegAnnouncing(16000, 8000), false});
  files.push_back({"png of 32767 x 16383 whose data are 100 zero bytes",
                   Png(32767, 16383, StoredZeros(100)), false});
  // 1 GiB of zeros after the one row of a 1 x 1 picture.
  // Each chunk is a few asks of the budget, which must cost next to nothing.
  files.push_back({"png of 100000 empty IDAT chunks before its data",
                   PngAfterEmptyChunks(static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height), 100000),
                   true, width, height, true});
  files.push_back({"png of 1 x 1 with a compressed tail of 1 GiB",
                   Png(1, 1, ZerosWithLongTail(4, (1u << 30) / 258)), true, 1, 1, true});
  files.push_back({"tiff of 32767 x 16383 in one strip of 10 bytes",
                   GreyTiff(32767, 16383, 16383, 8, 1, 1, 10), false});
  files.push_back(
      {"tiff whose third strip is missing",
       GreyTiff(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 16, 8, 1, 2),
       true, width, 32, true});
  files.push_back({"tiff of 32-bit floating-point samples",
                   GreyTiff(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                            16, 32, 3, 4),
                   false});
  files.push_back({"rle8 bmp of 32767 x 16383 that ends its bitmap at once",
                   RleBitmap(32767, 16383, {0, 1}), false});
  files.push_back(
      {"rle tga of 32767 x 16383 of one 128-pixel run", RleTga(32767, 16383, 1), false});
  // Structure the file cannot have, and work out of proportion to the
  // picture: an icon directory past the end of the file, icon images that
  // announce pixels the file does not hold, metafiles that fill the canvas
  // again and again, cross it with every edge of a huge polygon or write a
  // letter far larger than it, a metafile canvas of the largest size, a GIF
  // of one pixel on the largest screen and one whose blocks run past its end.
  files.push_back(
      {"ico claiming 55107 entries in 4100 bytes", IconClaimingEntries(55107, 4100), false});
  files.push_back({"ico of 1000 entries of 4096 x 4096 without their pixels",
                   IconOfManyEntries(1000, 4096, 4096), false});
  files.push_back({"wmf of 99990 rectangles over the canvas",
                   Wmf(width, height, std::vector<WmfRecord>(99990, WmfRectangle(right, bottom))),
                   false});
  const auto emf_width = static_cast<std::uint32_t>(width);
  const auto emf_height = static_cast<std::uint32_t>(height);
  files.push_back(
      {"emf of 99990 rectangles over the canvas",
       EmfOfSize(emf_width, emf_height,
                 std::vector<Bytes>(99990, EmfRecord(43, {0, 0, emf_width, emf_height}))),
       false});
  files.push_back(
      {"wmf polygon of 32766 points across the canvas drawn 14 times",
       Wmf(width, height, std::vector<WmfRecord>(14, WmfZigzagPolygon(32766, right, bottom))),
       false});
  files.push_back(
      {"wmf text of font height 32767", Wmf(width, height, WmfTextOfHeight(32767)), false});
  files.push_back({"wmf canvas of 32767 x 16383",
                   WmfInUnits(32767, 16383, 96, {WmfRectangle(32767, 16383)}), false});
  files.push_back({"gif of 1 x 1 on a screen of 32767 x 16383", ManyFrameGif(32767, 16383, 1), true,
                   32767, 16383});
  files.push_back(
      {"gif whose blocks run past its end", GifWithBlockPastTheEnd(width, height), false});
  // A GIF frame of clear codes alone holds no pixel; one whose data fill a
  // few rows is cropped to them, on the screen it announces.
  files.push_back(
      {"gif of 4000 x 4000 of clear codes alone", GifOfClearCodes(4000, 4000, 100000), false});
  files.push_back({"gif whose data fill 3 rows of its frame", GifFillingRows(width, height, 3),
                   true, width, height});
  // Bitmaps in metafile records whose headers announce more rows than the
  // records hold, beside one that holds them all.
  const Bytes one_row = WhiteDib(4096, 4096, 1);
  files.push_back({"wmf stretched bitmap of 4096 x 4096 holding one row",
                   Wmf(width, height, {WmfStretchDib(right, bottom, 4096, 4096, one_row)}), false});
  files.push_back({"wmf stretched bitmap holding its rows",
                   Wmf(width, height, {WmfStretchDib(right, bottom, 4, 4, WhiteDib(4, 4, 4))}),
                   true, width, height});
  files.push_back({"emf stretched bits of 4096 x 4096 holding one row",
                   EmfOfSize(emf_width, emf_height,
                             {EmfStretchDibits(emf_width, emf_height, 4096, 4096, one_row)}),
                   false});
  // Icons whose PNG image is read as a PNG file is: a picture cut short is
  // the rows its data hold, and nothing after the last row is inflated.
  files.push_back({"ico of a png of 16383 x 16383 cut after 16 rows",
                   IconOf(PngCutAfterRows(16383, 16383, 16)), true, 16383, 16, true});
  Bytes tailed = Png(1, 1, ZerosWithLongTail(4, (1u << 30) / 258));
  tailed.resize(tailed.size() - 100);  // the end chunk and the tail's end
  files.push_back({"ico of a png of 1 x 1 with a compressed tail of 1 GiB, cut short",
                   IconOf(tailed), true, 1, 1, true});
  // Text is no picture, whatever its name.
  for (auto& [name, text] : TextFiles()) files.push_back({"text: " + name, std::move(text), false});
  return files;
}

}  // namespace mirelight::testing
