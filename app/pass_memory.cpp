/*
 * Sizes a pass for the loader's gate: the source bitmap (stride times height) plus two
 * picture-sized pixel buffers, and PassMemoryNeed adds a fixed margin on top.
 */
#include "app/pass_memory.h"

#include "platform/bitmap.h"
#include "processing/processing.h"

namespace mirelight {

std::int64_t PassPeakBytes(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel) {
  const std::int64_t stride = platform::BitmapStride(width, bits_per_pixel);
  // 0 stands for no model, and PassMemoryNeed passes it on without adding the margin.
  if (stride == 0 || !platform::ImageSizeAllowed(width, height)) return 0;
  return stride * height + 2 * PixelBufferBytes(width, height);
}

std::int64_t PassMemoryNeed(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel) {
  const std::int64_t peak = PassPeakBytes(width, height, bits_per_pixel);
  return peak > 0 ? peak + kPassMemoryMargin : 0;
}

}  // namespace mirelight
