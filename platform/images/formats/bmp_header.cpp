/*
 * Parses a bitmap info header and derives from its fields the palette length, row sizes and how
 * many rows some bytes of pixel data hold. BmpFileCheck puts these together for a whole-picture
 * reader. It checks that the announced header, palette and pixel offset lie within the file and
 * counts the rows the data can fill. ParseDibHeader runs first; the other functions work on the
 * fields it set.
 */
#include "platform/images/formats/bmp_header.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {

bool ParseDibHeader(const std::uint8_t* dib, std::size_t bytes, DibHeader* header) {
  // Twelve bytes reach the core header's depth at offset 10.
  if (bytes < 12) return false;
  header->size = Le32(dib);
  if (header->core()) {
    header->width = Le16(dib + 4);
    header->height = Le16(dib + 6);
    header->bits = Le16(dib + 10);
    return true;
  }
  // Sixteen bytes reach the depth at offset 14; later fields come through `field`, which reads 0
  // past the header or the bytes.
  if (header->size < 16 || bytes < 16) return false;
  // Fields of the 40-byte layout, where the header and the bytes hold them.
  const std::size_t end = std::min<std::size_t>(header->size, bytes);
  const auto field = [&](std::size_t at) { return at + 4 <= end ? Le32(dib + at) : 0; };
  header->width = SignedLe32(dib + 4);
  const std::int64_t height = SignedLe32(dib + 8);
  header->top_down = height < 0;
  header->height = height < 0 ? -height : height;  // 64 bits: -INT32_MIN does not wrap
  header->bits = Le16(dib + 14);
  header->compression = field(16);
  header->colours_used = field(32);
  return true;
}

std::uint64_t DibPaletteEntries(const DibHeader& header) {
  if (header.bits > 8) return 0;
  // For 4 bits, full is 16: colours_used 0 or 20 gives 16, and 5 gives 5.
  const std::uint64_t full = std::uint64_t{1} << header.bits;
  return header.colours_used == 0 || header.colours_used > full ? full : header.colours_used;
}

std::uint64_t DibRowBytes(std::int64_t width, std::uint32_t bits) {
  // Example: width 3 at 4 bits is 12 bits, which rounds up to 2 bytes, and the stride pads this to
  // 4.
  return (static_cast<std::uint64_t>(width) * bits + 7) / 8;
}

std::uint64_t DibStride(std::int64_t width, std::uint32_t bits) {
  return (DibRowBytes(width, bits) + 3) / 4 * 4;
}

std::int64_t DibRowsHeld(std::int64_t width, std::uint32_t bits, std::int64_t height,
                         std::uint64_t available) {
  const std::uint64_t row = DibRowBytes(width, bits), stride = DibStride(width, bits);
  if (height <= 0 || stride == 0 || available < row) return 0;
  // Every row but the last takes a whole stride. Example: width 3 at 24 bits gives row 9 and
  // stride 12, so 33 bytes hold (33 - 9) / 12 + 1 = 3 rows.
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>((available - row) / stride + 1, static_cast<std::uint64_t>(height)));
}

BmpFileFacts BmpFileCheck(const std::uint8_t* data, std::size_t size) {
  BmpFileFacts facts;
  DibHeader header;
  if (size < kBmpFileHeaderBytes + 12 ||
      !ParseDibHeader(data + kBmpFileHeaderBytes, size - kBmpFileHeaderBytes, &header)) {
    return facts;
  }
  const std::size_t offset = Le32(data + 10);
  // A reader allocates the info header, the palette and the gap up to the
  // pixels as announced before it reads them.
  if (header.size > size - kBmpFileHeaderBytes || offset > size ||
      (header.size >= 40 && header.colours_used > size / 4)) {
    return facts;
  }
  facts.width = header.width;
  facts.height = header.height;
  facts.readable = ImageSizeAllowed(header.width, header.height);
  const std::uint64_t available = size - offset;
  if (header.compression == kDibRle8 || header.compression == kDibRle4) {
    // Example: 40 bytes are 10 deltas, which reach 10 * 255 + 1 = 2551 rows before the cap at the
    // height.
    const std::uint64_t reach = available / kRleDeltaBytes * kRleRowsPerDelta + 1;
    facts.fillable_rows =
        static_cast<std::int64_t>(std::min(reach, static_cast<std::uint64_t>(header.height)));
  } else if (header.bits == 0 || header.bits > 32 ||
             (header.compression != kDibRgb && header.compression != kDibBitFields &&
              header.compression != kDibAlphaBitFields)) {
    facts.fillable_rows = header.height;  // compressed otherwise, or a depth no reader takes
  } else {
    facts.fillable_rows = DibRowsHeld(header.width, header.bits, header.height, available);
  }
  return facts;
}

}  // namespace mirelight::platform
