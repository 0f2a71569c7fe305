/*
 * Answers the display list as for no display: no size, and 96 dpi on each axis.
 */
#include "platform/display.h"

namespace mirelight::platform {

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  *width = 0;
  *height = 0;
  return false;
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  *x_dpi = 96;
  *y_dpi = 96;
}

}  // namespace mirelight::platform
