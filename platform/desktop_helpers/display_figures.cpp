/*
 * Turns a toolkit's monitor reading into the primary display's figures: a size in device pixels
 * and a resolution. The two readers below only copy out what FiguresOf produced, so FiguresOf runs
 * first.
 */
#include "platform/desktop_helpers/display_figures.h"

#include <cmath>
#include <utility>

namespace mirelight::platform {

DisplayFigures FiguresOf(const MonitorReading& monitor) {
  DisplayFigures figures;
  figures.width = monitor.mode_width;
  figures.height = monitor.mode_height;
  // The mode is given as the hardware runs it, so a quarter turn swaps its sides to match the
  // toolkit's turned geometry before the two are compared.
  if (monitor.quarter_turned) std::swap(figures.width, figures.height);
  const bool mode_known = figures.width > 0 && figures.height > 0;
  // The geometry counts as logical only when it is smaller on both axes: geometry 1280x800 at
  // scale 2 against a 2560x1600 mode gives 1280*2 by 800*2, that is 2560x1600.
  if (!mode_known || (monitor.width < figures.width && monitor.height < figures.height)) {
    figures.width = monitor.width * monitor.scale;
    figures.height = monitor.height * monitor.scale;
  }
  figures.known = figures.width > 0 && figures.height > 0;
  const double unit_dpi = monitor.unit_dpi > 0 ? monitor.unit_dpi : kNoDisplayDpi;
  // With no unit dpi, 96 at scale 2 gives 192 on both axes.
  figures.dpi_x = figures.dpi_y = static_cast<std::int32_t>(std::lround(unit_dpi * monitor.scale));
  return figures;
}

bool DisplaySizeOf(const DisplayFigures& display, std::int32_t* width, std::int32_t* height) {
  *width = display.known ? display.width : 0;
  *height = display.known ? display.height : 0;
  return display.known;
}

void DisplayResolutionOf(const DisplayFigures& display, std::int32_t* x_dpi, std::int32_t* y_dpi) {
  *x_dpi = display.dpi_x;
  *y_dpi = display.dpi_y;
}

}  // namespace mirelight::platform
