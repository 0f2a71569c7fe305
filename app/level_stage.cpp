#include "app/stages.h"
#include "platform/image_store.h"

namespace mirelight {

std::int32_t LevelStage(std::int32_t image) {
  const ImageDescriptor levels = ReadStoreImage(image);
  if (levels.pixels == nullptr) return 0;
  const std::int32_t width = levels.width;
  const std::int32_t height = levels.height;
  Pixel* buffer = levels.pixels;

  // The buffer exists, so width * height words fit below 2^31 bytes.
  std::int32_t result = 0;
  if (StretchLevels(buffer, width * height)) {
    platform::SetImagePixels(buffer, image);
    result = 1;
  }
  FreePixelBuffer(buffer);
  return result;
}

}  // namespace mirelight
