// The program heap for pixel buffers and the image store's bitmaps: every
// stage of a pass asks for a buffer the size of the picture, so freed large
// blocks are kept for the next stage or bitmap (see BlockKeeper).
#include <atomic>

#include "processing/block_keeper.h"
#include "processing/processing.h"

namespace mirelight {

namespace {

constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 31;

std::atomic<int> g_refusals{0};

}  // namespace

BlockKeeper& ProgramHeap() {
  // A pass of a 4000 x 3000 picture ends with four blocks kept: the source
  // image's, the two of the difference stage (the revealed image and the
  // level stage reuse them) and the resized image's. Two places more for
  // pictures whose sizes change from pass to pass. Made on first use, since
  // a mutex cannot be constant-initialized with every thread library
  // (mingw-w64's winpthreads).
  static BlockKeeper heap(6, true);
  return heap;
}

std::int64_t PixelBufferBytes(std::int32_t width, std::int32_t height) {
  return std::int64_t{width} * std::int64_t{height} * 4;
}

Pixel* AllocatePixelBuffer(std::int64_t bytes) {
  if (bytes <= 0 || bytes >= kMaxBufferBytes) return nullptr;
  if (g_refusals.load(std::memory_order_relaxed) > 0) return nullptr;
  return static_cast<Pixel*>(ProgramHeap().Allocate(static_cast<std::size_t>(bytes)));
}

PixelBufferRefusal::PixelBufferRefusal() {
  g_refusals.fetch_add(1, std::memory_order_relaxed);
}

PixelBufferRefusal::~PixelBufferRefusal() {
  g_refusals.fetch_sub(1, std::memory_order_relaxed);
}

void FreePixelBuffer(Pixel* buffer) {
  ProgramHeap().Free(buffer);
}

void ReleaseCachedPixelBuffers() {
  ProgramHeap().ReleaseAll();
}

void TrimCachedPixelBuffers() {
  ProgramHeap().KeepAtMost(static_cast<std::size_t>(kKeptPixelBufferBound));
}

std::int64_t KeptPixelBufferBytes() {
  return static_cast<std::int64_t>(ProgramHeap().KeptBytes());
}

}  // namespace mirelight
