// HIMETRIC lengths, the unit of a picture's natural size: hundredths of a
// millimetre, 2540 to the inch. The conversions to and from pixels at a
// resolution in dots per inch.
//
// Threads: any; no state.
#pragma once

#include <cstdint>

namespace mirelight::platform {

inline constexpr std::int32_t kHimetricPerInch = 2540;

// HIMETRIC length of `pixels` at `dpi`, rounded up, so that PixelsFromHimetric
// gives `pixels` again for every dpi from 1 to 2540. 0 for pixels or dpi
// below 1.
std::int32_t HimetricFromPixels(std::int32_t pixels, std::int32_t dpi);

// Pixels of a HIMETRIC length at `dpi`: himetric * dpi / 2540, truncated
// toward zero. The product is formed in 64 bits; results that do not fit a
// signed 32-bit value come back as 0 (no image can be that large).
std::int32_t PixelsFromHimetric(std::int32_t himetric, std::int32_t dpi);

}  // namespace mirelight::platform
