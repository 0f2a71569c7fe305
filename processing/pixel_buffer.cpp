// The program heap for pixel buffers: every stage of a pass asks for a
// buffer the size of the picture, so freed large buffers are kept for the
// next stage (see BlockKeeper).
#include "processing/block_keeper.h"
#include "processing/processing.h"

namespace mirelight {

namespace {

constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 31;

// Two places: a stage holds at most two picture-sized buffers at once.
BlockKeeper heap(2, false);

}  // namespace

std::int64_t PixelBufferBytes(std::int32_t width, std::int32_t height) {
  return std::int64_t{width} * std::int64_t{height} * 4;
}

Pixel* AllocatePixelBuffer(std::int64_t bytes) {
  if (bytes <= 0 || bytes >= kMaxBufferBytes) return nullptr;
  return static_cast<Pixel*>(heap.Allocate(static_cast<std::size_t>(bytes)));
}

void FreePixelBuffer(Pixel* buffer) {
  heap.Free(buffer);
}

void ReleaseCachedPixelBuffers() {
  heap.ReleaseAll();
}

}  // namespace mirelight
