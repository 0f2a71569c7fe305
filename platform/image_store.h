// The image store: a table of numbered images, each a bitmap record that
// plays the native handle, with its width and height (signed 16-bit) and bits
// per pixel (signed 8-bit) as recorded when the image was created, loaded or
// resized.
//
// Threads: the store takes no lock. The program uses it from one thread at a
// time (the main thread, or a stage's worker thread while the main thread
// waits for it); thread start and join order the accesses.
#pragma once

#include <cstdint>
#include <memory>

#include "processing/processing.h"

namespace mirelight::platform {

// A device-independent bitmap. Rows are `stride` bytes apart (a multiple of
// 4); with bottom_up the first row in memory is the picture's last row.
// Formats: 1, 4 and 8 bits index `palette`; 16 and 32 bits are read through
// the three channel masks; 24 bits are blue, green, red bytes.
struct Bitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;
  std::int32_t stride = 0;
  bool bottom_up = true;
  std::uint32_t red_mask = 0;  // 16 and 32 bits only
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  std::uint32_t palette[256] = {};  // 0x00RRGGBB
  std::int32_t palette_size = 0;
  std::unique_ptr<std::uint8_t[]> bits;  // stride * height bytes
};

using ImageHandle = Bitmap*;

// Queries: 0 (or null) for a number that holds no image.
bool ImageExists(std::int32_t number);
std::int32_t ImageWidth(std::int32_t number);
std::int32_t ImageHeight(std::int32_t number);
std::int32_t ImageDepth(std::int32_t number);
ImageHandle ImageBitmap(std::int32_t number);

// Frees what `number` held, then creates a black width x height image of the
// given depth. Returns its handle, or null (number left empty) for sizes
// outside 1..32767, an unsupported depth or exhausted memory.
ImageHandle CreateImage(std::int32_t number, std::int32_t width, std::int32_t height,
                        std::int32_t depth = 24);

// Takes ownership of `bitmap` under `number`, freeing what it held before;
// records the bitmap's width, height and depth (or `recorded_depth` when
// given, as for an icon). Returns the handle, or null for an invalid bitmap.
ImageHandle StoreImage(std::int32_t number, std::unique_ptr<Bitmap> bitmap,
                       std::int32_t recorded_depth = 0);

// The file loader: frees what `number` held, then reads `path` ("BM" files as
// bitmaps only; otherwise as an icon, otherwise through the decoder list).
// Returns the new image's handle, or null with the number left empty.
ImageHandle LoadImageFile(std::int32_t number, const char* path);

// Size of what exists under `path`: -1 when nothing (or an empty name),
// -2 for a directory, otherwise the file's size in bytes.
std::int64_t FileSizeQuery(const char* path);

void FreeImage(std::int32_t number);
void FreeAllImages();

// Replaces the image with a smoothly resized copy of the same depth.
// Returns false (image unchanged) when the number is empty or a side < 1.
bool ResizeImage(std::int32_t number, std::int32_t width, std::int32_t height);

// Converts a bitmap to top-down 0x00RRGGBB words, writing at most
// `capacity` words. Used by the pixel transfer and by the image control.
void ReadBitmapPixels(const Bitmap& bitmap, Pixel* out, std::int64_t capacity);

// Whole-image copies between the store and a pixel buffer of W x H words for
// the image's recorded size. Nothing is copied for an empty number, and never
// more words than the buffer holds.
void GetImagePixels(std::int32_t number, Pixel* buffer);
void SetImagePixels(const Pixel* buffer, std::int32_t number);

}  // namespace mirelight::platform
