#include <algorithm>
#include <cstring>

#include "platform/image_store.h"
#include "platform/images/image_readers.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {

namespace {

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

std::uint32_t U16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(U32(p));
}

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

}  // namespace

std::unique_ptr<Bitmap> ReadDib(const std::uint8_t* dib, std::size_t size, std::int64_t bits_offset,
                                bool icon_image) {
  if (size < 12) return nullptr;
  const std::uint32_t header_size = U32(dib);
  const bool core = header_size == 12;
  if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
      header_size != 124) {
    return nullptr;
  }
  if (header_size > size) return nullptr;

  std::int64_t width, height;
  std::uint32_t bits, compression = kRgb, colours_used = 0;
  if (core) {
    width = U16(dib + 4);
    height = U16(dib + 6);
    bits = U16(dib + 10);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return nullptr;
  } else {
    width = I32(dib + 4);
    height = I32(dib + 8);
    bits = U16(dib + 14);
    compression = U32(dib + 16);
    colours_used = U32(dib + 32);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;  // 64 bits: -INT32_MIN does not wrap
  if (icon_image) {
    if (top_down) return nullptr;
    height /= 2;  // colour rows, then as many mask rows
  }
  switch (compression) {
    case kRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return nullptr;
      }
      break;
    case kRle8:
    case kRle4:
      if (bits != (compression == kRle8 ? 8u : 4u) || top_down || icon_image) return nullptr;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (bits != 16 && bits != 32) return nullptr;
      break;
    default:  // JPEG or PNG inside a bitmap, or unknown
      return nullptr;
  }

  // An icon's image becomes a 32-bit colour bitmap.
  const std::int32_t source_bits = icon_image ? 32 : static_cast<std::int32_t>(bits);
  if (AdmitPicture(width, height, source_bits) != Admission::kAdmitted) return nullptr;
  auto bitmap = NewBitmap(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                          static_cast<std::int32_t>(bits));
  if (bitmap == nullptr) return nullptr;
  bitmap->bottom_up = !top_down;

  // Channel masks: in the header from 52 bytes on, else right after a
  // 40-byte header; without bit fields the default 5-5-5 or 8-8-8 stays.
  std::size_t palette_at = header_size;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    const std::uint8_t* masks = dib + 40;
    if (header_size == 40) {
      palette_at += compression == kBitFields ? 12 : 16;
      if (palette_at > size) return nullptr;
    }
    bitmap->red_mask = U32(masks);
    bitmap->green_mask = U32(masks + 4);
    bitmap->blue_mask = U32(masks + 8);
  }

  // Palette: colours_used entries (the full 2^bits when 0 or more than that);
  // depths above 8 bits may carry a table that nothing reads.
  const std::size_t entry = core ? 3 : 4;
  std::size_t entries = 0;
  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    entries = colours_used == 0 || colours_used > full ? full : colours_used;
  } else {
    entries = std::min<std::uint32_t>(colours_used, 256);
  }
  if (entries * entry > size - palette_at) return nullptr;
  if (bits <= 8) {
    // Indexes past the file's palette read as black.
    std::memset(bitmap->palette, 0, sizeof bitmap->palette);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = dib + palette_at + i * entry;
      bitmap->palette[i] = std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
    }
    bitmap->palette_size = static_cast<std::int32_t>(entries);
  }
  const std::size_t table_end = palette_at + entries * entry;

  std::size_t data_at;
  if (bits_offset < 0) {
    data_at = table_end;
  } else {
    // The file header's offset may not point into the info header.
    if (bits_offset < static_cast<std::int64_t>(palette_at) ||
        static_cast<std::uint64_t>(bits_offset) > size) {
      return nullptr;
    }
    data_at = static_cast<std::size_t>(bits_offset);
  }
  const std::uint8_t* data = dib + data_at;
  const std::size_t available = size - data_at;

  if (compression == kRle8 || compression == kRle4) {
    // Bottom-up: the rows the data hold come first in memory.
    bitmap->height =
        static_cast<std::int32_t>(DecodeRle(data, data + available, *bitmap, compression == kRle4));
    return bitmap;
  }

  // Uncompressed rows, in the file's order; the last row's padding may be
  // missing from the file.
  const std::uint64_t stride = static_cast<std::uint64_t>(bitmap->stride);
  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) * bits + 7) / 8;
  const std::uint64_t needed = stride * static_cast<std::uint64_t>(height - 1) + row_bytes;
  if (needed > available) return nullptr;
  std::memcpy(bitmap->bits.get(), data, static_cast<std::size_t>(needed));
  return bitmap;
}

std::unique_ptr<Bitmap> ReadBitmapFile(const std::uint8_t* data, std::size_t size) {
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return nullptr;
  const std::uint32_t offset = U32(data + 10);
  // Pixel data before the end of the file header cannot be meant; take the
  // data as following the palette then.
  const std::int64_t bits_offset = offset < 14 ? -1 : std::int64_t{offset} - 14;
  return ReadDib(data + 14, size - 14, bits_offset, false);
}

}  // namespace mirelight::platform
