// Bitmaps: the device-independent bitmap record that plays an image's native
// handle, its allocation and its conversion to and from pixel words.
//
// Threads: a bitmap belongs to whoever holds it; the functions keep no state
// of their own and may run on any thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "processing/processing.h"

namespace mirelight::platform {

// Largest width or height the store holds (its sizes are signed 16-bit).
// The fuzz build lowers it, so that no input may legitimately cost much.
#ifdef MIRELIGHT_FUZZ_MAX_IMAGE_SIDE
inline constexpr std::int32_t kMaxImageSide = MIRELIGHT_FUZZ_MAX_IMAGE_SIDE;
#else
inline constexpr std::int32_t kMaxImageSide = 32767;
#endif

struct FreeDeleter {
  void operator()(void* memory) const noexcept { std::free(memory); }
};

// Gives bitmap storage from NewBitmap back to the program heap, which may
// keep a large block for the next bitmap or pixel buffer that fits in it.
struct BitmapBitsDeleter {
  void operator()(std::uint8_t* bits) const noexcept;
};
using BitmapBits = std::unique_ptr<std::uint8_t[], BitmapBitsDeleter>;

// A device-independent bitmap. Rows are `stride` bytes apart (a multiple of
// 4); with bottom_up the first row in memory is the picture's last row.
// Formats: 1, 4 and 8 bits index `palette` (entries past palette_size are 0);
// 16 and 32 bits are read through the three channel masks (a 32-bit pixel's
// remaining bits, usually the top byte, may hold alpha); 24 bits are blue,
// green, red bytes.
struct Bitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;
  std::int32_t stride = 0;
  bool bottom_up = false;      // set only by the readers of bottom-up DIBs (image_readers.h)
  std::uint32_t red_mask = 0;  // 16 and 32 bits only
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  std::uint32_t palette[256] = {};  // 0x00RRGGBB
  std::int32_t palette_size = 0;
  BitmapBits bits;  // stride * height bytes, from NewBitmap only
};

using ImageHandle = Bitmap*;

// Row length in bytes of a bitmap row, padded to 4 bytes; 0 for a width or
// depth out of range. Formed in 64 bits.
std::int64_t BitmapStride(std::int32_t width, std::int32_t bits_per_pixel);

// True when a width x height image fits the store: both sides 1..32767 and
// its 32-bit pixel buffer below 2^31 bytes. Every reader checks this before
// it allocates anything for an image.
bool ImageSizeAllowed(std::int64_t width, std::int64_t height);

// A zero-filled top-down bitmap (rows in picture order, so that every
// transfer walks memory forwards) of a depth of 1, 4, 8, 16, 24 or 32 bits,
// with the default format of that depth: masks 5-5-5 for 16 bits and 8-8-8
// for 32 bits; for palette depths black and white (1 bit), the 16 standard
// colours (4 bits) or a 6x6x6 colour cube followed by 40 greys (8 bits).
// Null when the size is not allowed, the depth is unsupported or memory is
// exhausted (which a load's gate record notes, see load_gate.h). The storage comes from the program
// heap that pixel buffers come from (see AllocatePixelBuffer): a new bitmap takes the smallest kept
// block that holds it and is at most twice its size, cleared again, since every pass creates
// bitmaps of the picture's size and clearing costs far less than faulting in fresh pages. Safe from
// any thread.
std::unique_ptr<Bitmap> NewBitmap(std::int32_t width, std::int32_t height,
                                  std::int32_t bits_per_pixel);

// Converts a bitmap to top-down 0x00RRGGBB words, writing at most
// `capacity` words. Used by the pixel transfer and by the image control.
void ReadBitmapPixels(const Bitmap& bitmap, Pixel* out, std::int64_t capacity);

// Converts at most `count` top-down 0x00RRGGBB words (top bytes ignored) into
// the bitmap's own format: palette depths take the nearest palette entry,
// 16 and 32 bits are quantised through the masks (other bits set to 0).
void WriteBitmapPixels(const Pixel* in, std::int64_t count, Bitmap& bitmap);

}  // namespace mirelight::platform
