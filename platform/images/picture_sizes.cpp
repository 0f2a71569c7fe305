/*
 * Converts lengths between pixels and HIMETRIC at a given dpi, and applies these conversions to
 * the size checks of the picture readers. HimetricFromPixels rounds up and answers 0 when either
 * input is below 1; PixelsFromHimetric truncates toward zero and answers 0 when the result does
 * not fit 32 bits. The metafile check receives its pixel sizes in 64 bits, so nothing is narrowed
 * before the check.
 */
#include "platform/images/picture_sizes.h"

#include "platform/himetric.h"

namespace mirelight::platform {

namespace {

// Pixels of a HIMETRIC length at `dpi`, truncated toward zero, in 64 bits.
std::int64_t WidePixelsFromHimetric(std::int32_t himetric, std::int32_t dpi) {
  // For example, 2540 at 96 dpi gives 96 pixels, and -100 at 96 dpi gives -9600 / 2540, which
  // truncates to -3.
  return std::int64_t{himetric} * dpi / kHimetricPerInch;
}

}  // namespace

std::int32_t HimetricFromPixels(std::int32_t pixels, std::int32_t dpi) {
  if (pixels < 1 || dpi < 1) return 0;
  // Adding dpi - 1 rounds up: 1 pixel at 96 dpi is (2540 + 95) / 96 = 27, where plain division
  // would give 26.
  return static_cast<std::int32_t>((std::int64_t{pixels} * kHimetricPerInch + dpi - 1) / dpi);
}

std::int32_t PixelsFromHimetric(std::int32_t himetric, std::int32_t dpi) {
  const std::int64_t pixels = WidePixelsFromHimetric(himetric, dpi);
  // A pixel count outside the 32-bit range becomes 0 instead of wrapping.
  return pixels > INT32_MAX || pixels < INT32_MIN ? 0 : static_cast<std::int32_t>(pixels);
}

NaturalSize RasterNaturalSize(std::int32_t width, std::int32_t height, std::int32_t x_dpi,
                              std::int32_t y_dpi) {
  return {HimetricFromPixels(width, x_dpi), HimetricFromPixels(height, y_dpi)};
}

bool MetafileDrawingAllowedAtNaturalSize(const MetafileWork& work, std::size_t file_size,
                                         NaturalSize natural, std::int32_t x_dpi,
                                         std::int32_t y_dpi) {
  // The 64-bit pixel counts reach MetafileDrawingAllowed unnarrowed, so a huge natural size is
  // weighed as it is.
  return MetafileDrawingAllowed(work, file_size, WidePixelsFromHimetric(natural.width, x_dpi),
                                WidePixelsFromHimetric(natural.height, y_dpi));
}

bool PictureTargetAllowed(const Bitmap& target) {
  return target.bits_per_pixel == 24 && target.bits != nullptr && target.width >= 1 &&
         target.height >= 1;
}

}  // namespace mirelight::platform
