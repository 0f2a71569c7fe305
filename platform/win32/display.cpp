// The display list, as read when the desktop layer started.
#include "platform/display.h"

#include "platform/win32/desktop_internal.h"

namespace mirelight::platform {

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  const win32::DesktopInfo& desktop = win32::Desktop();
  if (!desktop.running) {
    *width = 0;
    *height = 0;
    return false;
  }
  *width = desktop.screen_width;
  *height = desktop.screen_height;
  return true;
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  const win32::DesktopInfo& desktop = win32::Desktop();
  *x_dpi = desktop.dpi_x;
  *y_dpi = desktop.dpi_y;
}

}  // namespace mirelight::platform
