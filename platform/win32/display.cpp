// The display list, as read when the desktop layer started.
#include "platform/display.h"

#include "platform/win32/desktop_internal.h"

namespace mirelight::platform {

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  return DisplaySizeOf(win32::Desktop().display, width, height);
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  DisplayResolutionOf(win32::Desktop().display, x_dpi, y_dpi);
}

}  // namespace mirelight::platform
