// The display list, as read by the UI thread when the layer started.
#include "platform/display.h"

#include "platform/gtk/desktop_internal.h"

namespace mirelight::platform {

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  const desktop::DisplayInfo& display = desktop::PrimaryDisplay();
  if (!display.known) {
    *width = 0;
    *height = 0;
    return false;
  }
  // The monitor's logical size times its scale: the screen's pixels at a
  // whole scale, on X11 and Wayland alike. At a fractional Wayland scale GTK
  // reports the next whole one and draws at it, and the compositor shrinks
  // what it draws; this is then the size of the screen in the pixels the
  // program draws, not the output's own, which GTK does not tell.
  *width = display.geometry.width * display.scale;
  *height = display.geometry.height * display.scale;
  return true;
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  const desktop::DisplayInfo& display = desktop::PrimaryDisplay();
  *x_dpi = display.dpi_x;
  *y_dpi = display.dpi_y;
}

}  // namespace mirelight::platform
