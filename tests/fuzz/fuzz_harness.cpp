/*
 * Runs each route a file takes through the loader over one fuzz input and reads any resulting
 * bitmap back as pixel words, so the conversion stage is exercised too. FuzzDecoder follows
 * accept, announce, allocate, decode, release; the bitmap and icon readers and the picture
 * fallback skip to the read-back. The decoder and file-reader routes hold a LoadBudget sized by
 * the input for their whole run. Every route returns 0.
 */
#include "tests/fuzz/fuzz_harness.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "loading/picture_fallback.h"
#include "platform/image_store.h"
#include "platform/images/formats/image_readers.h"
#include "platform/images/formats/picture_check.h"
#include "platform/images/load_budget.h"

namespace mirelight::fuzzing {

namespace {

// Pixels are read back only up to this many (4 MiB of pixel words): reading
// a larger bitmap repeats the same conversions at a cost in time that buys
// no new paths.
constexpr std::int64_t kMaxReadPixels = std::int64_t{1} << 20;

// Converts the bitmap to pixel words, as the pass's first stage does.
int ReadBackIfAny(const std::unique_ptr<platform::Bitmap>& bitmap) {
  if (bitmap == nullptr) return 0;
  const std::int64_t count = std::int64_t{bitmap->width} * bitmap->height;
  // A count below 1 covers empty or negative sizes; above 1 << 20 the read is skipped.
  if (count < 1 || count > kMaxReadPixels) return 0;
  std::vector<Pixel> pixels(static_cast<std::size_t>(count));
  platform::ReadBitmapPixels(*bitmap, pixels.data(), count);
  return 0;
}

}  // namespace

int FuzzDecoder(const platform::ImageDecoder& decoder, const std::uint8_t* data, std::size_t size) {
  const platform::LoadBudget budget(size);
  platform::DecodeJob job;
  job.data = data;
  job.size = size;
  if (decoder.accept(job) != platform::Verdict::kTaken) return 0;
  // Announces the pixel count at the decoder's per-pixel rate before any allocation; a 1000 x 1000
  // image announces 1,000,000 pixels.
  platform::AnnounceLoadPixels(std::int64_t{job.width} * job.height, decoder.nanoseconds_per_pixel);
  std::unique_ptr<platform::Bitmap> bitmap;
  if (platform::ImageSizeAllowed(job.width, job.height)) {
    bitmap = platform::NewBitmap(job.width, job.height, job.bits_per_pixel);
  }
  // Release still runs when the size is refused or allocation fails, so every taken job is
  // released.
  if (bitmap == nullptr) {
    decoder.release(job);
    return 0;
  }
  const platform::RowSpan rows =
      decoder.decode(job, bitmap->bits.get(), bitmap->stride, bitmap->bottom_up);
  decoder.release(job);
  // Testing first against height - count avoids overflowing first + count; with height 100 and
  // count 40, first may be 0 to 60.
  if (rows.count < 0 || rows.first < 0 || rows.first > job.height - rows.count) std::abort();
  // The rows the data hold, as the loader keeps them.
  std::memmove(bitmap->bits.get(), bitmap->bits.get() + std::int64_t{rows.first} * bitmap->stride,
               static_cast<std::size_t>(std::int64_t{rows.count} * bitmap->stride));
  // The memmove moves the decoded rows to the top, and the smaller height limits the read-back to
  // them.
  bitmap->height = rows.count;
  return ReadBackIfAny(bitmap);
}

int FuzzBitmapReader(const std::uint8_t* data, std::size_t size) {
  const platform::LoadBudget budget(size);
  return ReadBackIfAny(platform::ReadBitmapFile(data, size));
}

int FuzzIconReader(const std::uint8_t* data, std::size_t size) {
  const platform::LoadBudget budget(size);
  return ReadBackIfAny(platform::ReadIconFile(data, size));
}

int FuzzPictureFallback(const std::uint8_t* data, std::size_t size) {
  // The picture is loaded into store slot 0, and its size is read from the store.
  const std::int64_t count = LoadPictureBytesAt(0, data, size, 96, 96) != nullptr
                                 ? std::int64_t{platform::ImageWidth(0)} * platform::ImageHeight(0)
                                 : 0;
  if (count >= 1 && count <= kMaxReadPixels) {
    std::vector<Pixel> pixels(static_cast<std::size_t>(count));
    platform::GetImagePixels(0, pixels.data());
  }
  // Runs on every path so slot 0 holds nothing when the next input arrives.
  platform::FreeAllImages();
  return 0;
}

int FuzzPictureCheck(const std::uint8_t* data, std::size_t size) {
  const platform::PictureCheck check = platform::CheckPictureFile(data, size);
  if (check.format == platform::PictureFormat::kWmf ||
      check.format == platform::PictureFormat::kEmf) {
    // Only WMF and EMF reach the drawing-cost check, and its result is discarded.
    platform::MetafileDrawingAllowed(check.work, size, 1024, 768);
  }
  return 0;
}

}  // namespace mirelight::fuzzing
