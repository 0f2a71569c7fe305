#include "app/shared_values.h"
#include "app/slots.h"
#include "app/stages.h"
#include "platform/image_store.h"

namespace mirelight {

std::int32_t DifferenceStage(std::int32_t) {
  const ImageDescriptor source = ReadStoreImage(kSourceImage);
  if (source.pixels == nullptr) return 0;
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  const std::int32_t depth = source.depth;

  // A period left by an earlier, wider image can reach the width: then the
  // revealed image would have no columns. Formed in 64 bits, so no period
  // value can wrap the width or the size.
  const std::int64_t period = ProgramValues().DetectedPeriod;
  const std::int64_t revealed_width = width - period;
  Pixel* revealed_pixels = nullptr;
  if (period >= 0 && revealed_width >= 1) {
    revealed_pixels = AllocatePixelBuffer(static_cast<std::int64_t>(revealed_width) * height * 4);
  }
  if (revealed_pixels == nullptr) {
    if (period >= 0 && revealed_width >= 1) ProgramValues().BufferRefused = true;
    FreePixelBuffer(source.pixels);
    return 0;
  }

  const ImageDescriptor revealed =
      MakeDifferenceImage(source, static_cast<std::int32_t>(period), revealed_pixels);
  FreePixelBuffer(source.pixels);

  // A palette or 16-bit image cannot hold the difference colours; those
  // sources give a 24-bit revealed image.
  const std::int32_t revealed_depth = depth < 24 ? 24 : depth;
  // The size and depth are the store's own, so only memory can refuse them.
  if (platform::CreateImage(kRevealedImage, revealed.width, revealed.height, revealed_depth) ==
      nullptr) {
    ProgramValues().BufferRefused = true;
  }
  platform::SetImagePixels(revealed_pixels, kRevealedImage);  // writes nothing when creation failed
  FreePixelBuffer(revealed_pixels);
  return 0;
}

}  // namespace mirelight
