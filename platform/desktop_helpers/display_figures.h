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

// What a toolkit tells of the monitor the program fits to, and what the
// output itself tells where the toolkit's geometry is not in its pixels.
struct MonitorReading {
  std::int32_t width = 0;  // the toolkit's geometry, in toolkit units
  std::int32_t height = 0;
  std::int32_t scale = 1;  // screen pixels per toolkit unit
  double unit_dpi = 0;     // dots per toolkit unit and inch; 0 when not told
  // The output's current mode in device pixels, as the hardware runs it
  // (before any turn); 0 by 0 when not known.
  std::int32_t mode_width = 0;
  std::int32_t mode_height = 0;
  bool quarter_turned = false;  // the output shows its mode turned by 90 or 270 degrees
};

// The figures of a monitor. Its size is the screen in the pixels the program
// draws:
// - where the geometry is logical, smaller than the output's mode (sway,
//   X11, mutter's logical layout), the geometry times the scale: the mode
//   itself at a whole scale; at a fractional one, which the toolkit rounds
//   up, the larger screen that the compositor shrinks to the output;
// - where the geometry is the mode's own size (mutter's default layout,
//   which shows the program's pixels one to one at every scale), or larger,
//   the mode, turned as the output shows it;
// - where no mode is known, the geometry times the scale.
// Its resolution is the toolkit's (96 when not told) times the scale. Not
// known when the size has no area.
DisplayFigures FiguresOf(const MonitorReading& monitor);

// The display's size: false, and both 0, when it is not known.
bool DisplaySizeOf(const DisplayFigures& display, std::int32_t* width, std::int32_t* height);

// The display's logical resolution per axis.
void DisplayResolutionOf(const DisplayFigures& display, std::int32_t* x_dpi, std::int32_t* y_dpi);

}  // namespace mirelight::platform
