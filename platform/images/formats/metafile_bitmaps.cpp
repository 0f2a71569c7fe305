#include "platform/images/formats/metafile_bitmaps.h"

#include <algorithm>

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

constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

bool KnownDepth(std::uint64_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Rows of `width` pixels of `bits` each, padded to 4 bytes, `rows` times;
// false when that does not fit 64 bits.
bool RowBytes(std::uint64_t width, std::uint64_t bits, std::uint64_t rows, std::uint64_t* bytes) {
  const std::uint64_t stride = (width * bits + 31) / 32 * 4;
  if (stride != 0 && rows > UINT64_MAX / 2 / stride) return false;
  *bytes = stride * rows;
  return true;
}

DibSizes Announced(const std::uint8_t* head, std::size_t head_bytes, std::size_t palette_entry,
                   std::int64_t scans) {
  if (head_bytes < 12) return {};
  const std::uint64_t header = Le32(head);
  const bool core = header == 12;
  if (!core && (header < 40 || header > head_bytes)) return {};
  const std::int64_t width = core ? Le16(head + 4) : SignedLe32(head + 4);
  const std::int64_t height = core ? Le16(head + 6) : SignedLe32(head + 8);
  const std::uint64_t bits = core ? Le16(head + 10) : Le16(head + 14);
  const std::uint32_t compression = core ? kRgb : Le32(head + 16);
  if (width < 0 || !KnownDepth(bits)) return {};
  const std::uint64_t used = core ? 0 : Le32(head + 32);
  std::uint64_t colours = used;
  if (bits <= 8 && used == 0) colours = std::uint64_t{1} << bits;
  const std::uint64_t masks = compression == kBitFields && header == 40        ? 12
                              : compression == kAlphaBitFields && header == 40 ? 16
                                                                               : 0;
  DibSizes sizes{true, header + masks + colours * (core ? 3 : palette_entry), 0};
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) {
    sizes.bits = Le32(head + 20);  // compressed: the announced image size
    return sizes;
  }
  const std::uint64_t rows = height < 0 ? std::uint64_t(-height) : std::uint64_t(height);
  sizes.valid = RowBytes(std::uint64_t(width), bits,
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
