/*
 * Parses the fixed 18-byte little-endian TGA header and decides whether it describes an
 * uncompressed or run-length truecolour image. ReadTgaHeader fills every field first. It then
 * checks the image type, the colour-map fields, the pixel depth and descriptor, and a nonzero
 * size. Last, it uses TgaPixelDataStart to confirm the identification field and colour map end
 * within the buffer.
 */
#include "platform/images/formats/tga_header.h"

#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

// The depths of truecolour pixels and of colour-map entries alike.
bool IsColourDepth(std::uint32_t bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool ColourMapConsistent(const TgaHeader& h) {
  if (h.colour_map_type == 0) return h.map_first == 0 && h.map_length == 0 && h.map_entry_bits == 0;
  // With map_first 65000 and map_length 600 the sum is 65600, so the map is refused because its
  // entries must be numbered below 65536.
  return h.colour_map_type == 1 && h.map_length > 0 && h.map_first + h.map_length <= 65536 &&
         IsColourDepth(h.map_entry_bits);
}

// The alpha bits a depth may announce: none, or the bits its colours leave.
bool PixelsConsistent(const TgaHeader& h) {
  const std::uint32_t alpha = h.descriptor & 0x0F;
  if (!IsColourDepth(h.depth) || (h.descriptor & 0xC0) != 0) return false;
  // The alpha bits must be 0, or exactly what the colours leave over: 1 bit at 16 bits per pixel
  // (5-5-5-1) or 8 at 32 bits.
  return alpha == 0 || (h.depth == 16 && alpha == 1) || (h.depth == 32 && alpha == 8);
}

}  // namespace

bool ReadTgaHeader(const std::uint8_t* data, std::size_t size, TgaHeader* header) {
  if (size < kTgaHeaderBytes) return false;
  TgaHeader& h = *header;
  h.id_length = data[0];
  h.colour_map_type = data[1];
  h.image_type = data[2];
  h.map_first = Le16(data + 3);
  h.map_length = Le16(data + 5);
  h.map_entry_bits = data[7];
  h.width = static_cast<std::int32_t>(Le16(data + 12));
  h.height = static_cast<std::int32_t>(Le16(data + 14));
  h.depth = data[16];
  h.descriptor = data[17];
  // The header is filled in even when this returns false.
  return (h.image_type == kTgaTruecolour || h.image_type == kTgaRunLengthTruecolour) &&
         ColourMapConsistent(h) && PixelsConsistent(h) && h.width > 0 && h.height > 0 &&
         TgaPixelDataStart(h) <= size;
}

std::size_t TgaPixelDataStart(const TgaHeader& header) {
  // With 256 entries of 15 bits, (15 + 7) / 8 gives 2 bytes each, so the map takes 512 bytes.
  const std::size_t map_bytes = header.colour_map_type == 1 ? std::size_t{header.map_length} *
                                                                  ((header.map_entry_bits + 7) / 8)
                                                            : 0;
  return kTgaHeaderBytes + header.id_length + map_bytes;
}

}  // namespace mirelight::platform
