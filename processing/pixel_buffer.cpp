#include <cstdlib>

#include "processing/processing.h"

namespace mirelight {

namespace {
constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 31;
}

std::int64_t PixelBufferBytes(std::int32_t width, std::int32_t height) {
  return std::int64_t{width} * std::int64_t{height} * 4;
}

Pixel* AllocatePixelBuffer(std::int64_t bytes) {
  if (bytes <= 0 || bytes >= kMaxBufferBytes) return nullptr;
  return static_cast<Pixel*>(std::calloc(static_cast<std::size_t>(bytes), 1));
}

void FreePixelBuffer(Pixel* buffer) {
  std::free(buffer);
}

}  // namespace mirelight
