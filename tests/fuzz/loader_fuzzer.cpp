// libFuzzer target over everything a user's file goes through: the image
// store's file loader (bitmap reader, icon reader, then the decoder list:
// JPEG 2000, JPEG, PNG, TGA, TIFF) and the picture fallback, then the pixel
// read and the smooth resize of what they made. The input is written to a
// memory file and loaded by name, as a picked file is.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loading/loading.h"
#include "platform/files.h"
#include "platform/image_store.h"

namespace {

using namespace mirelight;

// Pixels are read back and resized only up to this many (4 MiB of pixel
// words). Larger images, which the loaders may make up to the store's limit
// of 2^31 bytes, are still decoded; reading them again would repeat the same
// conversions at a cost in time and memory that buys no new paths.
constexpr std::int64_t kMaxReadPixels = std::int64_t{1} << 20;

void UseImage(std::int32_t number) {
  if (!platform::ImageExists(number)) return;
  const std::int32_t width = platform::ImageWidth(number);
  const std::int32_t height = platform::ImageHeight(number);
  const std::int64_t count = std::int64_t{width} * height;
  if (count < 1 || count > kMaxReadPixels) return;
  Pixel* pixels = AllocatePixelBuffer(count * 4);
  if (pixels == nullptr) std::abort();
  platform::GetImagePixels(number, pixels);
  FreePixelBuffer(pixels);
  // A reduction to at most 256 on a side, then an enlargement of that.
  const std::int32_t small_width = std::clamp(width / 3, 1, 256);
  const std::int32_t small_height = std::clamp(height / 2, 1, 256);
  platform::ResizeImage(number, small_width, small_height);
  platform::ResizeImage(number, small_width * 2, small_height * 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("mirelight-fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 ||
      (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
    std::abort();
  }
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);

  // Both routes, each on its own: the fallback also gets the files that the
  // loader takes, as it does when the loader's reader refuses them.
  platform::LoadImageFile(0, path.c_str());
  UseImage(0);
  platform::FreeAllImages();
  LoadPictureFallback(0, path.c_str());
  UseImage(0);
  platform::FreeAllImages();
  return 0;
}
