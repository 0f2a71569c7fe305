#include <cstdlib>

#include "processing/processing.h"

namespace mirelight {

ImageDescriptor MakeDifferenceImage(const ImageDescriptor& source, std::int32_t period,
                                    Pixel* destination) {
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  const std::int32_t out_width = width - period;
  ImageDescriptor out;
  out.pixels = destination;
  out.width = static_cast<std::int16_t>(out_width);
  out.height = source.height;
  out.depth = source.depth;

  for (std::int32_t y = 0; y < height; ++y) {
    const Pixel* in_row = source.pixels + static_cast<std::int64_t>(y) * width;
    Pixel* out_row = destination + static_cast<std::int64_t>(y) * out_width;
    for (std::int32_t x = 0; x < out_width; ++x) {
      const Pixel a = in_row[x] & 0xFFFFFFu;
      const Pixel b = in_row[x + period] & 0xFFFFFFu;
      const int dr = std::abs(static_cast<int>(a >> 16) - static_cast<int>(b >> 16));
      const int dg =
          std::abs(static_cast<int>((a >> 8) & 0xFFu) - static_cast<int>((b >> 8) & 0xFFu));
      const int db = std::abs(static_cast<int>(a & 0xFFu) - static_cast<int>(b & 0xFFu));
      out_row[x] =
          (static_cast<Pixel>(dr) << 16) | (static_cast<Pixel>(dg) << 8) | static_cast<Pixel>(db);
    }
  }
  return out;
}

}  // namespace mirelight
