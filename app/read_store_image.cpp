/*
 * Copies one stored image into a newly allocated pixel buffer and fills a descriptor with its size
 * and depth; a missing image or a refused buffer leaves the pixels null.
 */
#include "app/shared_values.h"
#include "app/stages.h"
#include "platform/image_store.h"

namespace mirelight {

ImageDescriptor ReadStoreImage(std::int32_t number) {
  ImageDescriptor image;
  if (!platform::ImageExists(number)) return image;
  const std::int32_t width = platform::ImageWidth(number);
  const std::int32_t height = platform::ImageHeight(number);
  image.pixels = AllocatePixelBuffer(PixelBufferBytes(width, height));
  // Only a refused buffer marks BufferRefused; a missing image returns quietly.
  if (image.pixels == nullptr) {
    ProgramValues().BufferRefused = true;
    return image;
  }
  platform::GetImagePixels(number, image.pixels);
  // The store keeps sizes in 16 bits and depths in 8, so nothing is lost.
  image.width = static_cast<std::int16_t>(width);
  image.height = static_cast<std::int16_t>(height);
  image.depth = static_cast<std::int8_t>(platform::ImageDepth(number));
  return image;
}

}  // namespace mirelight
