// The primary display as a desktop layer keeps it from its start, and the
// display list's answers (platform/display.h) read from it. The defaults
// answer as for "no display".
//
// Threads: any; no state.
#pragma once

#include <cstdint>

namespace mirelight::platform {

// The logical resolution answered when there is no display.
inline constexpr std::int32_t kNoDisplayDpi = 96;

struct DisplayFigures {
  bool known = false;      // a display with a size was read
  std::int32_t width = 0;  // screen (device) pixels
  std::int32_t height = 0;
  std::int32_t dpi_x = kNoDisplayDpi;  // logical resolution, dots per inch
  std::int32_t dpi_y = kNoDisplayDpi;
};

// The display's size: false, and both 0, when it is not known.
bool DisplaySizeOf(const DisplayFigures& display, std::int32_t* width, std::int32_t* height);

// The display's logical resolution per axis.
void DisplayResolutionOf(const DisplayFigures& display, std::int32_t* x_dpi, std::int32_t* y_dpi);

}  // namespace mirelight::platform
