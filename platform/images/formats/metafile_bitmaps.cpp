#include "platform/images/formats/metafile_bitmaps.h"

#include <algorithm>

#include "platform/images/formats/bmp_header.h"
#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

// What a bitmap's info header announces: the bytes of header, colour masks
// and palette, and of its pixel data.
struct DibSizes {
  bool valid = false;
  std::uint64_t head = 0;
  std::uint64_t bits = 0;
};

// Rows of `width` pixels of `bits` each, padded to 4 bytes, `rows` times;
// false when that does not fit 64 bits.
bool RowBytes(std::int64_t width, std::uint32_t bits, std::uint64_t rows, std::uint64_t* bytes) {
  const std::uint64_t stride = DibStride(width, bits);
  if (stride != 0 && rows > UINT64_MAX / 2 / stride) return false;
  *bytes = stride * rows;
  return true;
}

bool KnownDepth(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

DibSizes Announced(const std::uint8_t* head, std::size_t head_bytes, std::size_t palette_entry,
                   std::int64_t scans) {
  DibHeader h;
  if (!ParseDibHeader(head, head_bytes, &h) || h.size > head_bytes || h.width < 0 ||
      !KnownDepth(h.bits)) {
    return {};
  }
  // A deeper bitmap may carry colours_used entries before its rows all the same.
  const std::uint64_t colours = h.bits <= 8 ? DibPaletteEntries(h) : h.colours_used;
  const std::uint64_t masks = h.size != 40                          ? 0
                              : h.compression == kDibBitFields      ? 12
                              : h.compression == kDibAlphaBitFields ? 16
                                                                    : 0;
  DibSizes sizes{true, h.size + masks + colours * (h.core() ? 3 : palette_entry), 0};
  if (h.compression != kDibRgb && h.compression != kDibBitFields &&
      h.compression != kDibAlphaBitFields) {
    sizes.bits = h.size >= 24 ? Le32(head + 20) : 0;  // compressed: the announced image size
    return sizes;
  }
  const std::uint64_t rows = static_cast<std::uint64_t>(h.height);
  sizes.valid = RowBytes(h.width, h.bits,
                         scans >= 0 && std::uint64_t(scans) < rows ? std::uint64_t(scans) : rows,
                         &sizes.bits);
  return sizes;
}

}  // namespace

std::size_t PaletteEntryBytes(std::uint32_t usage) {
  return usage == 1 ? 2 : 4;
}

bool DibWithin(const std::uint8_t* head, std::size_t head_bytes, std::size_t bits_bytes,
               std::size_t palette_entry, std::int64_t scans) {
  const DibSizes sizes = Announced(head, head_bytes, palette_entry, scans);
  return sizes.valid && sizes.head <= head_bytes && sizes.bits <= bits_bytes;
}

bool PackedDibWithin(const std::uint8_t* dib, std::size_t bytes, std::size_t palette_entry,
                     std::int64_t scans) {
  const DibSizes sizes = Announced(dib, bytes, palette_entry, scans);
  return sizes.valid && sizes.head <= bytes && sizes.bits <= bytes - sizes.head;
}

bool OldBitmapWithin(const std::uint8_t* bitmap, std::size_t bytes) {
  constexpr std::size_t kHeader = 10;
  if (bytes < kHeader) return false;
  const std::int64_t height = SignedLe16(bitmap + 4);
  const std::uint64_t width = Le16(bitmap + 2), planes = bitmap[8], bits = bitmap[9];
  // Rows of whole 16-bit words, however many bytes the bitmap says a row takes.
  const std::uint64_t row = std::max<std::uint64_t>(Le16(bitmap + 6), (width * bits + 15) / 16 * 2);
  if (height < 0) return false;
  return row * std::uint64_t(height) * planes <= bytes - kHeader;
}

}  // namespace mirelight::platform
