// The rules of device-independent bitmaps, for every reader of them: the
// bitmap file reader and the icon reader (image_readers.h), and the picture
// readers' check of a bitmap file before the system decodes it. The info
// header is parsed here alone.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// A bitmap file's header before its info header: "BM", the file's size, two
// reserved words, the offset of the pixel data.
inline constexpr std::size_t kBmpFileHeaderBytes = 14;

// The compressions of the info header.
enum DibCompression : std::uint32_t {
  kDibRgb = 0,
  kDibRle8 = 1,
  kDibRle4 = 2,
  kDibBitFields = 3,
  kDibAlphaBitFields = 6,
};

// The fields of an info header. OS/2's core header (12 bytes) has 16-bit
// unsigned sides; the others (16 bytes or more) signed 32-bit ones, where a
// negative height means that the rows run from the top down. A field past
// the header's end (or past the bytes) reads as 0.
struct DibHeader {
  std::uint32_t size = 0;  // of the info header itself
  std::int64_t width = 0;
  std::int64_t height = 0;  // the rows, whichever way they run
  bool top_down = false;
  std::uint32_t bits = 0;
  std::uint32_t compression = kDibRgb;
  std::uint32_t colours_used = 0;

  bool core() const { return size == 12; }
};

// Parses the info header at the start of `dib`: false when the bytes are too
// few for its sides and depth, or its size is neither 12 nor at least 16.
// Whether the whole header lies within the bytes is the caller's to ask.
bool ParseDibHeader(const std::uint8_t* dib, std::size_t bytes, DibHeader* header);

// The palette entries a header of at most 8 bits per pixel announces:
// colours_used, or all 2^bits when that is 0 or more; 0 for deeper pixels.
std::uint64_t DibPaletteEntries(const DibHeader& header);

// The bytes of one row of `width` pixels of `bits` bits, and the same padded
// to a whole number of 4-byte words, as rows follow one another.
std::uint64_t DibRowBytes(std::int64_t width, std::uint32_t bits);
std::uint64_t DibStride(std::int64_t width, std::uint32_t bits);

// The whole rows, `height` at most, that `available` bytes of uncompressed
// pixel data hold (the last row's padding may be missing).
std::int64_t DibRowsHeld(std::int64_t width, std::uint32_t bits, std::int64_t height,
                         std::uint64_t available);

// Run-length data reach at most kRleRowsPerDelta rows further up for every
// kRleDeltaBytes: a delta is the longest step up, 4 bytes (escape, code,
// right, up) for 255 rows.
inline constexpr std::uint64_t kRleDeltaBytes = 4;
inline constexpr std::uint64_t kRleRowsPerDelta = 255;

// What a bitmap file announces and what its data can fill.
struct BmpFileFacts {
  // Its info header, palette and pixel offset lie within the file, and its
  // size fits the image store.
  bool readable = false;
  std::int64_t width = 0;
  std::int64_t height = 0;
  // The rows its pixel data can hold: those whose bytes lie within the file
  // (uncompressed or bit fields), those run-length data can reach, or, for
  // compressions and depths no reader of ours takes, all of them.
  std::int64_t fillable_rows = 0;
};

// The facts of a bitmap file (`data` starts with "BM"), for a reader that
// decodes the whole picture in one call and so must see only files whose
// data fill every row.
BmpFileFacts BmpFileCheck(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform
