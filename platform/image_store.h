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
  kNoMemory,   // a reader took the file, but its picture's pass needs more
               // memory than the process may take now: no other may decode it
};

// The bytes a pass over a source picture of width x height pixels, loaded
// at bits_per_pixel, needs while it runs, as whoever runs the passes counts
// them (its stages' buffers and a margin); 0 for a size or depth the store
// cannot hold.
using PassMemoryModel = std::int64_t (*)(std::int32_t width, std::int32_t height,
                                         std::int32_t bits_per_pixel);

// Sets the model that AdmitPicture weighs against the memory the process may
// take now (AvailableMemoryBytes, system_memory/available_memory.h) and
// returns the one it replaces. Until one is set (or with null) no picture is
// weighed against memory. Set it at start-up, before the first load.
PassMemoryModel SetPassMemoryModel(PassMemoryModel model);

// The gate's answer.
enum class Admission {
  kAdmitted,
  kOverLimit,  // a side of 0 or less, or a size the store cannot hold
  kNoMemory,   // the pass that the model counts does not fit
};

// The one gate of every route (the decoder list, the bitmap and icon readers,
// the picture fallback): once a reader knows a picture's size and depth, and
// before it allocates anything of that size, it asks here. Refuses a size the
// store cannot hold (ImageSizeAllowed), then a picture whose pass does not
// fit in memory; an admitted picture's pixels get their share of the load's
// budget at the cost of the dearest format a picture reader takes. Any
// thread, each load on one.
Admission AdmitPicture(std::int64_t width, std::int64_t height, std::int32_t bits_per_pixel);

// The file loader over a whole file in memory: frees what `number` held, then
// reads the bytes ("BM" files as bitmaps only; otherwise as an icon,
// otherwise through the decoder list, whose first decoder that takes the
// file makes the image). Every reader works on these bytes, and every
// picture passes AdmitPicture. kNoMemory when no image was made and the gate
// refused a picture for memory, or a bitmap it admitted could not be had.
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
