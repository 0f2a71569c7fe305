#include "app/stages.h"
#include "platform/image_store.h"

namespace mirelight {

std::int32_t LevelStage(std::int32_t image) {
  if (!platform::ImageExists(image)) return 0;
  const std::int32_t width = platform::ImageWidth(image);
  const std::int32_t height = platform::ImageHeight(image);
  Pixel* buffer = AllocatePixelBuffer(PixelBufferBytes(width, height));
  if (buffer == nullptr) return 0;
  platform::GetImagePixels(image, buffer);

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
