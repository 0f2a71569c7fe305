// Mirelight's pure pixel computations: the pixel buffer, its descriptor, the
// repeat-period search, the shift-difference image and the level stretch.
//
// Nothing here touches a window, a thread or the image store. Every function
// is a free function over plain records and may be called from any thread;
// the caller owns every buffer it passes in.
#pragma once

#include <atomic>
#include <cstdint>

namespace mirelight {

// A pixel buffer holds W x H words, rows from top to bottom, each word
// 0x00RRGGBB (in memory: blue, green, red, top byte). Readers ignore the top
// byte; every word written by a computation has 0 there.
using Pixel = std::uint32_t;

// Describes a pixel buffer. Widen width and height to 32 bits (sign
// extension) before any arithmetic; the word of column x, row y is
// y * width + x. The descriptor does not own the buffer.
struct ImageDescriptor {
  Pixel* pixels = nullptr;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int8_t depth = 0;  // bits per pixel of the store's image; the computations only carry it
};

// Size in bytes of the pixel buffer of a width x height image, formed in 64
// bits so that no product wraps. Negative or zero sizes stay as they are.
std::int64_t PixelBufferBytes(std::int32_t width, std::int32_t height);

// Grants a zero-filled buffer of `bytes` bytes from the program heap, or null
// when bytes <= 0, bytes >= 2^31 or memory is exhausted. Safe from any thread.
// The heap is a process-wide service guarded by one mutex of its own, shared
// with the image store's bitmaps: it keeps up to six freed large blocks
// (1 MiB and more) and zeroes one again for a later request that fits and
// needs at least half of it, since fresh pages cost far more to touch.
Pixel* AllocatePixelBuffer(std::int64_t bytes);

// For tests: while alive, AllocatePixelBuffer grants no buffer on any
// thread, as when memory is exhausted.
class PixelBufferRefusal {
 public:
  PixelBufferRefusal();
  ~PixelBufferRefusal();
  PixelBufferRefusal(const PixelBufferRefusal&) = delete;
  PixelBufferRefusal& operator=(const PixelBufferRefusal&) = delete;
};

// Returns a buffer from AllocatePixelBuffer to the heap; null is ignored.
// A large buffer may be kept for reuse rather than given back at once.
void FreePixelBuffer(Pixel* buffer);

// Gives the kept blocks back to the system. Call at shutdown, or whenever
// the program goes idle and should shrink; safe from any thread, and buffers
// still in use are not affected.
void ReleaseCachedPixelBuffers();

// The most the heap keeps mapped once a pass has ended: room for the blocks
// that a pass on a picture of up to about 15 megapixels leaves behind (128 MiB
// at 4000 x 3000), so that the next such pass reuses them all, while a larger
// picture's blocks go back to the system.
inline constexpr std::int64_t kKeptPixelBufferBound = std::int64_t{160} << 20;

// Gives kept blocks back, the largest first, until the kept blocks map at
// most kKeptPixelBufferBound bytes. Call when a pass ends; safe from any
// thread, and buffers in use are not affected.
void TrimCachedPixelBuffers();

// Bytes that the kept blocks map, for measurements.
std::int64_t KeptPixelBufferBytes();

// What a search publishes while it runs, owned by whoever runs it. Neither
// is ever reset: each keeps its value from search to search until it is
// written again.
//  - ProgressPercent: written by FindRepeatPeriod at the start of every shift,
//    read at any moment by a watching thread; always accessed whole.
//  - DetectedPeriod: written by FindRepeatPeriod on acceptance, to be read
//    once the search's thread has been joined.
struct SearchValues {
  std::atomic<std::int32_t> ProgressPercent{0};
  std::int32_t DetectedPeriod = 0;
};

// Optional observer of a search, for tests and benchmarks: called once per
// shift, in ascending order, after the shift has been scanned, with the
// progress value published when it began, its difference sum and its score.
// `summed` is false for a shift that was dropped because a shift preferred to
// it was known: its sum and score may then cover only part of the rows.
struct SearchTrace {
  void (*on_shift)(void* context, std::int32_t shift, std::int32_t percent, std::int64_t sum,
                   float score, bool summed) = nullptr;
  void* context = nullptr;
};

// Searches the horizontal repeat period of the pattern in `source`.
// For every shift s from W >> 4 to W >> 2 it sums the per-channel absolute
// differences between each pixel and the pixel s columns to its right over the
// rows 0, 2, 4, ..., scores sum / (H * (W - 2s)) as a 32-bit float, and keeps
// the smallest non-zero score (ties keep the smaller shift).
// Publishes ProgressPercent at the start of every shift and leaves it at 100
// on every way out; writes DetectedPeriod only when a shift is accepted, and
// leaves it as the full search over every shift would.
// A sample of the rows points to a shift near the best, which is summed in
// full with its neighbours; the best of them is the first bound. Then every
// shift is summed a block of rows at a time and dropped as soon as its partial
// score shows that the bound would be preferred to it; each accepted shift
// becomes the bound. Rows of one colour are skipped and a row equal to the
// one scanned before it is summed once and counted again, which keeps every
// sum that decides the result exact.
// Shifts are summed several hundred at a time in one sweep over the rows;
// the progress values of a sweep's shifts are published in order as it
// passes over the rows. Runs on the caller's thread; the sum kernel (SSE2,
// AVX2, AVX-512 or portable) is chosen once from the processor's features,
// and every kernel gives the same sums.
void FindRepeatPeriod(const ImageDescriptor& source, SearchValues& shared,
                      const SearchTrace* trace = nullptr);

// Writes into `destination` ((W - period) x H words) the per-channel absolute
// difference of every source pixel and the pixel `period` columns to its
// right, and returns the destination's descriptor {destination, W - period,
// H, source depth}. Requires 0 <= period <= W - 1.
ImageDescriptor MakeDifferenceImage(const ImageDescriptor& source, std::int32_t period,
                                    Pixel* destination);

// The clip shares of the level stretch, in percent of the pixel count.
inline constexpr float LowClipPercent = 0.5f;
inline constexpr float HighClipPercent = 0.5f;

// Number of pixels a clip share of `percent` allows for `count` pixels:
// (percent / 100) * count in double precision, rounded half to even.
std::int32_t ClipCount(float percent, std::int32_t count);

// Stretches each channel of the `count` words of `pixels` linearly between
// its clip limits. Returns true after rewriting every word (top byte 0);
// returns false, leaving every word untouched, when one channel's limits are
// equal or count < 1.
bool StretchLevels(Pixel* pixels, std::int32_t count);

}  // namespace mirelight
