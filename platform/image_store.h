// The image store: a table of numbered images, each a bitmap (bitmap.h) that
// plays the native handle, with its width and height (signed 16-bit) and bits
// per pixel (signed 8-bit) as recorded when the image was created, loaded or
// resized.
//
// Threads: the store takes no lock. The program uses it from one thread at a
// time (the main thread, or a stage's worker thread while the main thread
// waits for it); thread start and join order the accesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "processing/processing.h"

namespace mirelight::platform {

// Numbers 0 .. kImageSlots - 1 can hold an image; any other number holds none.
inline constexpr std::int32_t kImageSlots = 16;

// Queries: 0 (or null) for a number that holds no image.
bool ImageExists(std::int32_t number);
std::int32_t ImageWidth(std::int32_t number);
std::int32_t ImageHeight(std::int32_t number);
std::int32_t ImageDepth(std::int32_t number);
ImageHandle ImageBitmap(std::int32_t number);

// Frees what `number` held, then creates a black width x height image of the
// given depth (see NewBitmap). Returns its handle, or null (number left empty)
// for a size the store cannot hold, an unsupported depth or exhausted memory.
ImageHandle CreateImage(std::int32_t number, std::int32_t width, std::int32_t height,
                        std::int32_t depth = 24);

// Takes ownership of `bitmap` under `number`, freeing what it held before;
// records the bitmap's width, height and depth (or `recorded_depth` when
// given). Returns the handle, or null (number left empty) for an invalid
// bitmap or number.
ImageHandle StoreImage(std::int32_t number, std::unique_ptr<Bitmap> bitmap,
                       std::int32_t recorded_depth = 0);

// What the file loader made of a file.
enum class LoadOutcome {
  kLoaded,     // the number holds the image
  kNotLoaded,  // no reader took the file, or its image could not be made
  kOverLimit,  // a reader refused the file for a limit: no other may decode it
  kNoData,     // the file's decoder took it, but its data hold no row of the
               // picture: no other may decode it
};

// The file loader over a whole file in memory: frees what `number` held, then
// reads the bytes ("BM" files as bitmaps only; otherwise as an icon,
// otherwise through the decoder list, whose first decoder that takes the
// file makes the image). Every reader works on these bytes.
LoadOutcome LoadImageBytes(std::int32_t number, const std::uint8_t* data, std::size_t size);

void FreeImage(std::int32_t number);

// Frees every image and gives every block the program heap keeps back to the
// system.
void FreeAllImages();

// Replaces the image with a smoothly resized copy of the same depth.
// Returns false (image unchanged) when the number is empty, a side is below 1
// or the new size is not allowed, or memory is exhausted.
bool ResizeImage(std::int32_t number, std::int32_t width, std::int32_t height);

// Whole-image copies between the store and a pixel buffer of W x H words for
// the image's recorded size. Nothing is copied for an empty number, and never
// more words than the buffer holds.
void GetImagePixels(std::int32_t number, Pixel* buffer);
void SetImagePixels(const Pixel* buffer, std::int32_t number);

}  // namespace mirelight::platform
