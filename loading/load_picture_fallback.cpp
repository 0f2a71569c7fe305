#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/himetric.h"
#include "platform/picture.h"

namespace mirelight {

platform::LoadOutcome LoadPictureOutcomeAt(std::int32_t number, const std::uint8_t* data,
                                           std::size_t size, std::int32_t x_dpi,
                                           std::int32_t y_dpi) {
  if (data == nullptr || size == 0) return platform::LoadOutcome::kNotLoaded;
  // The picture, with its natural size converted at the resolution per axis.
  const platform::PicturePointer picture = platform::ReadPicture(data, size, x_dpi, y_dpi);
  if (picture == nullptr) return platform::LoadOutcome::kNotLoaded;
  std::int32_t himetric_width = 0, himetric_height = 0;
  platform::PictureHimetricSize(*picture, &himetric_width, &himetric_height);
  const std::int32_t width = platform::PixelsFromHimetric(himetric_width, x_dpi);
  const std::int32_t height = platform::PixelsFromHimetric(himetric_height, y_dpi);
  // A picture the gate refuses (a side of 0 pixels among them) leaves the
  // number empty, as one that cannot be created.
  const platform::Admission admission = platform::AdmitPicture(width, height, 24);
  if (admission != platform::Admission::kAdmitted) {
    platform::FreeImage(number);
    return admission == platform::Admission::kNoMemory ? platform::LoadOutcome::kNoMemory
                                                       : platform::LoadOutcome::kNotLoaded;
  }
  // A new black 24-bit image (frees what the number held), then the picture
  // drawn into it; its size was admitted, so only memory can refuse it. A
  // picture that cannot be drawn leaves the image black. The picture is
  // freed on return.
  platform::ImageHandle image = platform::CreateImage(number, width, height);
  if (image == nullptr) return platform::LoadOutcome::kNoMemory;
  platform::DrawPicture(*picture, *image);
  return platform::LoadOutcome::kLoaded;
}

platform::ImageHandle LoadPictureBytesAt(std::int32_t number, const std::uint8_t* data,
                                         std::size_t size, std::int32_t x_dpi, std::int32_t y_dpi) {
  return LoadPictureOutcomeAt(number, data, size, x_dpi, y_dpi) == platform::LoadOutcome::kLoaded
             ? platform::ImageBitmap(number)
             : nullptr;
}

platform::ImageHandle LoadPictureFallbackAt(std::int32_t number, const char* path,
                                            std::int32_t x_dpi, std::int32_t y_dpi) {
  const platform::FileBytes file = platform::ReadFileBytes(path);
  return LoadPictureBytesAt(number, file.data.get(), file.size, x_dpi, y_dpi);
}

void DisplayResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  *x_dpi = *y_dpi = 96;
  platform::DisplayLogicalResolution(x_dpi, y_dpi);
  if (*x_dpi < 1) *x_dpi = 96;
  if (*y_dpi < 1) *y_dpi = 96;
}

platform::ImageHandle LoadPictureFallback(std::int32_t number, const char* path) {
  std::int32_t x_dpi = 96, y_dpi = 96;
  DisplayResolution(&x_dpi, &y_dpi);
  return LoadPictureFallbackAt(number, path, x_dpi, y_dpi);
}

}  // namespace mirelight
