#include "platform/images/formats/png_header.h"

#include <algorithm>
#include <cstring>

#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {

bool StartsWithPngSignature(const std::uint8_t* data, std::size_t size) {
  return size >= sizeof kPngSignature &&
         std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

bool ReadPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header) {
  // The signature, then the chunk's length and type and its 13 bytes.
  constexpr std::size_t kHeaderEnd = 8 + 8 + 13;
  if (size < kHeaderEnd || !StartsWithPngSignature(data, size) ||
      std::memcmp(data + 12, "IHDR", 4) != 0) {
    return false;
  }
  header->width = Be32(data + 16);
  header->height = Be32(data + 20);
  header->bit_depth = data[24];
  header->colour_type = data[25];
  return true;
}

std::int64_t PngBitsPerPixel(const PngHeader& header) {
  // Samples per pixel by colour type: grey, -, truecolour, palette, grey and
  // alpha, -, truecolour and alpha.
  constexpr std::int64_t kSamples[7] = {1, 1, 3, 1, 2, 1, 4};
  return kSamples[std::min(header.colour_type, 6)] * header.bit_depth;
}

std::uint64_t PngStoredRowBytes(const PngHeader& header) {
  const auto bits = static_cast<std::uint64_t>(PngBitsPerPixel(header));
  const std::uint64_t row = 1 + (static_cast<std::uint64_t>(header.width) * bits + 7) / 8;
  return row * static_cast<std::uint64_t>(header.height);
}

}  // namespace mirelight::platform
