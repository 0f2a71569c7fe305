/*
 * Reads the primary display's size and logical resolution out of a DisplayFigures value.
 */
#include "platform/images/display_figures.h"

namespace mirelight::platform {

// When the size is unknown, both outputs get 0 whatever the stored width and height hold.
bool DisplaySizeOf(const DisplayFigures& display, std::int32_t* width, std::int32_t* height) {
  *width = display.known ? display.width : 0;
  *height = display.known ? display.height : 0;
  return display.known;
}

// Copies the dpi fields even when no display is known, so the kNoDisplayDpi defaults come back.
void DisplayResolutionOf(const DisplayFigures& display, std::int32_t* x_dpi, std::int32_t* y_dpi) {
  *x_dpi = display.dpi_x;
  *y_dpi = display.dpi_y;
}

}  // namespace mirelight::platform
