#include "platform/image_store.h"
#include "platform/images/decoders/decoder.h"
#include "platform/images/image_readers.h"

namespace mirelight::platform {

namespace {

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
  if (bitmap != nullptr) {
    // The decode step's own outcome is not examined: a picture whose data
    // fail midway keeps what was decoded.
    chosen->decode(job, bitmap->bits.get(), bitmap->stride, bitmap->bottom_up);
  }
  chosen->release(job);
  return Store(number, std::move(bitmap));
}

}  // namespace

LoadOutcome LoadImageBytes(std::int32_t number, const std::uint8_t* data, std::size_t size) {
  FreeImage(number);
  if (data == nullptr || size == 0) return LoadOutcome::kNotLoaded;
  // A "BM" file is a bitmap or nothing: never offered to the others.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M')
    return Store(number, ReadBitmapFile(data, size));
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
