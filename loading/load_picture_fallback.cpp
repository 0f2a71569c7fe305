#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/display.h"
#include "platform/picture.h"
#include "platform/regular_file.h"

namespace mirelight {
namespace {

// Largest file taken into memory as a picture.
constexpr std::int64_t kMaxPictureBytes = std::int64_t{256} << 20;

bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::int32_t PixelsFromHimetric(std::int32_t himetric, std::int32_t dpi) {
  const std::int64_t pixels = std::int64_t{himetric} * dpi / 2540;
  return pixels > INT32_MAX || pixels < INT32_MIN ? 0 : static_cast<std::int32_t>(pixels);
}

platform::ImageHandle LoadPictureFallbackAt(std::int32_t number, const char* path,
                                            std::int32_t x_dpi, std::int32_t y_dpi) {
  // The whole file, read into memory.
  const int fd = platform::OpenRegularFile(path);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0 || info.st_size > kMaxPictureBytes) {
    close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  auto* data = static_cast<std::uint8_t*>(std::malloc(size));
  if (data == nullptr) {
    close(fd);
    return nullptr;
  }
  if (!ReadAll(fd, data, size)) {
    std::free(data);
    close(fd);
    return nullptr;
  }
  // The picture, with its natural size converted at the resolution per axis.
  platform::Picture* picture = platform::ReadPicture(data, size, x_dpi, y_dpi);
  if (picture == nullptr) {
    std::free(data);
    close(fd);
    return nullptr;
  }
  std::int32_t himetric_width = 0, himetric_height = 0;
  platform::PictureHimetricSize(*picture, &himetric_width, &himetric_height);
  const std::int32_t width = PixelsFromHimetric(himetric_width, x_dpi);
  const std::int32_t height = PixelsFromHimetric(himetric_height, y_dpi);
  // A new black 24-bit image (frees what the number held; none for a side of
  // 0 pixels), then the picture drawn into it. A picture that cannot be drawn
  // leaves the image black.
  platform::ImageHandle image = platform::CreateImage(number, width, height);
  if (image != nullptr) platform::DrawPicture(*picture, *image);
  platform::FreePicture(picture);
  std::free(data);
  close(fd);
  return image;
}

platform::ImageHandle LoadPictureFallback(std::int32_t number, const char* path) {
  std::int32_t x_dpi = 96, y_dpi = 96;
  platform::DisplayLogicalResolution(&x_dpi, &y_dpi);
  if (x_dpi < 1) x_dpi = 96;
  if (y_dpi < 1) y_dpi = 96;
  return LoadPictureFallbackAt(number, path, x_dpi, y_dpi);
}

}  // namespace mirelight
