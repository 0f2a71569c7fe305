#include <algorithm>
#include <cstring>

#include "platform/images/formats/bmp_header.h"
#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/image_readers.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {

namespace {

// Sets one palette index in a bottom-up 4- or 8-bit bitmap; the caller keeps
// x and y inside the image.
void PutIndex(Bitmap& bitmap, std::int64_t x, std::int64_t y, unsigned index) {
  std::uint8_t* row = bitmap.bits.get() + y * bitmap.stride;
  if (bitmap.bits_per_pixel == 8) {
    row[x] = static_cast<std::uint8_t>(index);
  } else {
    std::uint8_t& byte = row[x / 2];
    byte = x % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (index & 0x0F) << 4)
                      : static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
  }
}

// Run-length data of RLE8 (four_bit false) or RLE4. Runs and absolute groups
// are clipped at the row's end, a delta or an end of line that leaves the
// image ends the decoding, and so does the end of the data, or of the load's
// budget. Every step consumes input, so the work is bounded by the data's
// length. Returns the rows from the bottom up to the highest that a pixel of
// the data went to (0 when the budget ran out): the rows above hold nothing
// of the file.
std::int64_t DecodeRle(const std::uint8_t* p, const std::uint8_t* end, Bitmap& bitmap,
                       bool four_bit) {
  const std::int64_t width = bitmap.width;
  const std::int64_t height = bitmap.height;
  std::int64_t x = 0, y = 0, rows = 0;
  auto put = [&](unsigned index) {
    if (x < width) {
      PutIndex(bitmap, x, y, index);
      rows = y + 1;
    }
    ++x;
  };
  for (std::uint32_t step = 0; end - p >= 2 && y < height; ++step) {
    if (step % 4096 == 0 && LoadBudgetSpent()) return 0;
    const unsigned count = p[0];
    const unsigned value = p[1];
    p += 2;
    if (count > 0) {  // a run of `count` pixels
      const std::int64_t start = x;
      for (unsigned i = 0; i < count && x < width; ++i) {
        put(four_bit ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      }
      x = std::min<std::int64_t>(start + count, width + 1);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return rows;
    } else if (value == 2) {  // delta
      if (end - p < 2) return rows;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // absolute group of `value` pixels, padded to 16 bits
      const std::size_t bytes = four_bit ? (value + 1) / 2 : value;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (static_cast<std::size_t>(end - p) < bytes) return rows;
      const std::int64_t start = x;
      for (unsigned i = 0; i < value && x < width; ++i) {
        put(four_bit ? (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0x0F) : p[i]);
      }
      x = std::min<std::int64_t>(start + value, width + 1);
      p += std::min(padded, static_cast<std::size_t>(end - p));
    }
  }
  return rows;
}

// The info header sizes the reader takes: the core header and the 40-byte
// one with its successors (bit fields, alpha bit fields, version 4 and 5).
bool HeaderSizeRead(std::uint32_t size) {
  constexpr std::uint32_t kSizes[] = {12, 40, 52, 56, 108, 124};
  return std::find(std::begin(kSizes), std::end(kSizes), size) != std::end(kSizes);
}

// Whether the reader takes the header's depth under its compression (an
// icon's image, or a top-down one, never run-length coded).
bool DepthRead(const DibHeader& h, bool icon_image) {
  if (h.core()) return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24;
  switch (h.compression) {
    case kDibRgb:
      return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 ||
             h.bits == 32;
    case kDibRle8:
    case kDibRle4:
      return h.bits == (h.compression == kDibRle8 ? 8u : 4u) && !h.top_down && !icon_image;
    case kDibBitFields:
    case kDibAlphaBitFields:
      return h.bits == 16 || h.bits == 32;
    default:  // JPEG or PNG inside a bitmap, or unknown
      return false;
  }
}

// Reads the channel masks (in the header from 52 bytes on, else right after a
// 40-byte header; without bit fields the default 5-5-5 or 8-8-8 stays).
// Returns where the palette starts, 0 when the masks lie past the bytes.
std::size_t ReadMasks(const std::uint8_t* dib, std::size_t size, const DibHeader& h,
                      Bitmap& bitmap) {
  std::size_t palette_at = h.size;
  if (h.compression != kDibBitFields && h.compression != kDibAlphaBitFields) return palette_at;
  if (h.size == 40) palette_at += h.compression == kDibBitFields ? 12 : 16;
  if (palette_at > size) return 0;
  bitmap.red_mask = Le32(dib + 40);
  bitmap.green_mask = Le32(dib + 44);
  bitmap.blue_mask = Le32(dib + 48);
  return palette_at;
}

// Reads the palette at `palette_at` (depths above 8 bits may carry a table of
// colours_used entries that nothing reads). Returns where it ends, 0 when it
// lies past the bytes.
std::size_t ReadPalette(const std::uint8_t* dib, std::size_t size, const DibHeader& h,
                        std::size_t palette_at, Bitmap& bitmap) {
  const std::size_t entry = h.core() ? 3 : 4;
  const std::uint64_t entries =
      h.bits <= 8 ? DibPaletteEntries(h) : std::min<std::uint32_t>(h.colours_used, 256);
  if (entries * entry > size - palette_at) return 0;
  if (h.bits <= 8) {
    // Indexes past the file's palette read as black.
    std::memset(bitmap.palette, 0, sizeof bitmap.palette);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = dib + palette_at + i * entry;
      bitmap.palette[i] = std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
    }
    bitmap.palette_size = static_cast<std::int32_t>(entries);
  }
  return palette_at + entries * entry;
}

// Fills the bitmap from the pixel data (`available` bytes): run-length data
// make the rows they reach; uncompressed rows, in the file's order, must all
// be there (the last row's padding may be missing).
bool ReadPixels(const std::uint8_t* data, std::size_t available, const DibHeader& h,
                Bitmap& bitmap) {
  if (h.compression == kDibRle8 || h.compression == kDibRle4) {
    // Bottom-up: the rows the data hold come first in memory.
    bitmap.height = static_cast<std::int32_t>(
        DecodeRle(data, data + available, bitmap, h.compression == kDibRle4));
    return true;
  }
  if (DibRowsHeld(bitmap.width, h.bits, bitmap.height, available) < bitmap.height) return false;
  const std::uint64_t needed = static_cast<std::uint64_t>(bitmap.stride) * (bitmap.height - 1) +
                               DibRowBytes(bitmap.width, h.bits);
  std::memcpy(bitmap.bits.get(), data, static_cast<std::size_t>(needed));
  return true;
}

}  // namespace

std::unique_ptr<Bitmap> ReadDib(const std::uint8_t* dib, std::size_t size, std::int64_t bits_offset,
                                bool icon_image) {
  DibHeader h;
  if (!ParseDibHeader(dib, size, &h) || !HeaderSizeRead(h.size) || h.size > size) return nullptr;
  // An icon image's height counts its colour rows, then as many mask rows.
  if (icon_image && h.top_down) return nullptr;
  const std::int64_t width = h.width, height = icon_image ? h.height / 2 : h.height;
  if (!ImageSizeAllowed(width, height)) return nullptr;
  AnnounceLoadPixels(width * height);
  if (!DepthRead(h, icon_image)) return nullptr;

  // An icon's image becomes a 32-bit colour bitmap.
  const auto w = static_cast<std::int32_t>(width), ht = static_cast<std::int32_t>(height);
  const auto bits = static_cast<std::int32_t>(h.bits);
  if (!PassFitsInMemory(w, ht, icon_image ? 32 : bits)) return nullptr;
  auto bitmap = NewBitmap(w, ht, bits);
  if (bitmap == nullptr) return nullptr;
  bitmap->bottom_up = !h.top_down;

  const std::size_t palette_at = ReadMasks(dib, size, h, *bitmap);
  const std::size_t table_end =
      palette_at == 0 ? 0 : ReadPalette(dib, size, h, palette_at, *bitmap);
  if (table_end == 0) return nullptr;
  // The file header's offset may not point into the info header.
  if (bits_offset >= 0 && (bits_offset < static_cast<std::int64_t>(palette_at) ||
                           static_cast<std::uint64_t>(bits_offset) > size)) {
    return nullptr;
  }
  const std::size_t data_at = bits_offset < 0 ? table_end : static_cast<std::size_t>(bits_offset);
  if (!ReadPixels(dib + data_at, size - data_at, h, *bitmap)) return nullptr;
  return bitmap;
}

std::unique_ptr<Bitmap> ReadBitmapFile(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kFile = kBmpFileHeaderBytes;
  if (size < kFile + 12 || data[0] != 'B' || data[1] != 'M') return nullptr;
  const std::uint32_t offset = Le32(data + 10);
  // Pixel data before the end of the file header cannot be meant; take the
  // data as following the palette then.
  const std::int64_t bits_offset = offset < kFile ? -1 : std::int64_t{offset} - kFile;
  return ReadDib(data + kFile, size - kFile, bits_offset, false);
}

}  // namespace mirelight::platform
