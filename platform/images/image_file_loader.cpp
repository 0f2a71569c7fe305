#include <cstring>

#include "platform/image_store.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/image_readers.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {

namespace {

// Keeps only the picture's rows `rows` of a top-down bitmap: they move to its
// start and the bitmap becomes that high.
void CropToRows(Bitmap& bitmap, RowSpan rows) {
  if (rows.first > 0) {
    std::memmove(bitmap.bits.get(), bitmap.bits.get() + std::int64_t{rows.first} * bitmap.stride,
                 static_cast<std::size_t>(std::int64_t{rows.count} * bitmap.stride));
  }
  bitmap.height = rows.count;
}

// Whether `rows` is a span of real rows within a picture `height` high.
bool HoldsRows(RowSpan rows, std::int32_t height) {
  return rows.count > 0 && rows.first >= 0 && rows.first <= height - rows.count;
}

LoadOutcome Store(std::int32_t number, std::unique_ptr<Bitmap> image) {
  return StoreImage(number, std::move(image)) != nullptr ? LoadOutcome::kLoaded
                                                         : LoadOutcome::kNotLoaded;
}

// Offers the file to the decoders in list order; the first that takes it
// makes the image, and one that refuses it for a limit ends the search.
LoadOutcome DecodeWithList(std::int32_t number, const std::uint8_t* data, std::size_t size) {
  DecodeJob job;
  job.data = data;
  job.size = size;

  const ImageDecoder* chosen = nullptr;
  for (const ImageDecoder& decoder : kDecoders) {
    job.width = job.height = job.bits_per_pixel = 0;
    job.state = nullptr;
    const Verdict verdict = decoder.accept(job);
    if (verdict == Verdict::kOverLimit) return LoadOutcome::kOverLimit;
    if (verdict == Verdict::kTaken) {
      chosen = &decoder;
      break;
    }
  }
  if (chosen == nullptr) return LoadOutcome::kNotLoaded;
  AnnounceLoadPixels(std::int64_t{job.width} * job.height);

  // A picture whose pass the machine cannot hold now is refused before its
  // bitmap is made, and no other reader may try it.
  if (!PassFitsInMemory(job.width, job.height, job.bits_per_pixel)) {
    chosen->release(job);
    return LoadOutcome::kOverLimit;
  }
  // Sizes come from the file: refuse what the store cannot hold before
  // anything is allocated for it.
  std::unique_ptr<Bitmap> bitmap;
  if ((job.bits_per_pixel == 24 || job.bits_per_pixel == 32) &&
      ImageSizeAllowed(job.width, job.height)) {
    bitmap = NewBitmap(job.width, job.height, job.bits_per_pixel);
  }
  if (bitmap == nullptr) {
    chosen->release(job);
    return LoadOutcome::kNotLoaded;
  }
  // Nothing is invented: a picture whose data end or fail midway is the rows
  // they hold, and one whose data hold no row is no picture. Either way the
  // file was its decoder's, so no other reader is offered it.
  const RowSpan rows = chosen->decode(job, bitmap->bits.get(), bitmap->stride, bitmap->bottom_up);
  chosen->release(job);
  if (!HoldsRows(rows, bitmap->height)) return LoadOutcome::kNoData;
  CropToRows(*bitmap, rows);
  return Store(number, std::move(bitmap));
}

}  // namespace

LoadOutcome LoadImageBytes(std::int32_t number, const std::uint8_t* data, std::size_t size) {
  FreeImage(number);
  if (data == nullptr || size == 0) return LoadOutcome::kNotLoaded;
  const LoadBudget budget(size);
  // A "BM" file is a bitmap or nothing: never offered to the others.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    std::unique_ptr<Bitmap> bitmap = ReadBitmapFile(data, size);
    if (bitmap != nullptr && bitmap->height == 0) return LoadOutcome::kNoData;
    return Store(number, std::move(bitmap));
  }
  // Only a file that starts like an icon directory is offered to the icon
  // reader. An icon's colour bitmap, built by the icon reader, is 32 bits deep.
  const bool icon_like = size >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 1 &&
                         data[3] == 0 && (data[4] != 0 || data[5] != 0);
  if (icon_like) {
    if (std::unique_ptr<Bitmap> icon = ReadIconFile(data, size))
      return Store(number, std::move(icon));
  }
  return DecodeWithList(number, data, size);
}

}  // namespace mirelight::platform
