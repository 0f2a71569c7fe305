/*
 * Replaces a stored image with a copy resampled to a new size, keeping its masks, palette, bits
 * per pixel and recorded depth. A 24-bit bitmap is averaged straight from bitmap to bitmap, a
 * 32-bit one whose masks are whole bytes is Mitchell-filtered straight across, and any other
 * layout is unpacked into a Pixel buffer, resampled there and packed into the new bitmap.
 * BitmapPlane lets the resamplers walk rows in picture order whichever way a bitmap is stored. The
 * store is written only when resampling succeeds.
 */
#include <cstring>
#include <memory>

#include "platform/image_store.h"
#include "processing/resample.h"

namespace mirelight::platform {

namespace {

using PixelBuffer = std::unique_ptr<Pixel, void (*)(Pixel*)>;
using resample::Plane;

// A bitmap's rows in picture order, a bottom-up bitmap's walked backwards.
Plane BitmapPlane(const Bitmap& bitmap) {
  std::uint8_t* bits = bitmap.bits.get();
  if (!bitmap.bottom_up) return {bits, bitmap.stride};
  // A bottom-up bitmap's plane starts at its last stored row, which is the picture's top, and
  // steps back by the stride: with height 3 and stride 12 the rows are read at bytes 24, 12 and 0.
  return {bits + std::int64_t{bitmap.height - 1} * bitmap.stride, -std::ptrdiff_t{bitmap.stride}};
}

}  // namespace

bool ResizeImage(std::int32_t number, std::int32_t width, std::int32_t height) {
  const Bitmap* old_bitmap = ImageBitmap(number);
  if (old_bitmap == nullptr || !ImageSizeAllowed(width, height)) return false;
  const Bitmap& old = *old_bitmap;

  // The new bitmap takes the old one's depth, masks and palette, so its pixels are laid out the
  // same way.
  std::unique_ptr<Bitmap> resized = NewBitmap(width, height, old.bits_per_pixel);
  if (resized == nullptr) return false;
  resized->red_mask = old.red_mask;
  resized->green_mask = old.green_mask;
  resized->blue_mask = old.blue_mask;
  std::memcpy(resized->palette, old.palette, sizeof old.palette);
  resized->palette_size = old.palette_size;

  bool done;
  // The direct 32-bit path needs red, green and blue each in its own whole byte; any other masks
  // take the buffer path below.
  const bool byte_channels =
      old.red_mask == 0xFF0000 && old.green_mask == 0xFF00 && old.blue_mask == 0xFF;
  if (old.bits_per_pixel == 24) {
    // Straight from bitmap to bitmap: the channels are the bytes.
    done = resample::AveragePlanes(BitmapPlane(old), old.width, old.height, BitmapPlane(*resized),
                                   width, height, 3);
  } else if (old.bits_per_pixel == 32 && byte_channels) {
    // Every byte of the word, the top one included, is filtered.
    done = resample::MitchellPlanes(BitmapPlane(old), old.width, old.height, BitmapPlane(*resized),
                                    width, height);
  } else {
    // Both buffers are freed by FreePixelBuffer on every return, including the early one when
    // either allocation fails.
    PixelBuffer source(AllocatePixelBuffer(PixelBufferBytes(old.width, old.height)),
                       FreePixelBuffer);
    PixelBuffer result(AllocatePixelBuffer(PixelBufferBytes(width, height)), FreePixelBuffer);
    if (source == nullptr || result == nullptr) return false;
    ReadBitmapPixels(old, source.get(), std::int64_t{old.width} * old.height);
    // A 32-bit bitmap with other masks is Mitchell-filtered; every other depth is averaged.
    done = old.bits_per_pixel == 32
               ? ResampleMitchell(source.get(), old.width, old.height, result.get(), width, height)
               : ResampleAverage(source.get(), old.width, old.height, result.get(), width, height);
    WriteBitmapPixels(result.get(), std::int64_t{width} * height, *resized);
  }

  if (!done) return false;
  // The recorded depth can differ from bits_per_pixel, so it is read before StoreImage frees the
  // old slot and is carried over to the new image.
  const std::int32_t depth = ImageDepth(number);
  return StoreImage(number, std::move(resized), depth) != nullptr;
}

}  // namespace mirelight::platform
