// The display list, as read by the UI thread when the layer started.
#include "platform/display.h"

#include "platform/gtk/desktop_internal.h"

namespace mirelight::platform {

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  return DisplaySizeOf(desktop::PrimaryDisplay().figures, width, height);
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  DisplayResolutionOf(desktop::PrimaryDisplay().figures, x_dpi, y_dpi);
}

}  // namespace mirelight::platform
