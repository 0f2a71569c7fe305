#include "platform/desktop_helpers/display_figures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mirelight::platform {
namespace {

TEST(DisplayFigures, AnUnknownDisplayAnswersAsNoDisplay) {
  DisplayFigures display;
  display.width = 1920;  // read, but not known to be a display
  display.height = 1080;
  std::int32_t width = -1, height = -1, x_dpi = 0, y_dpi = 0;
  EXPECT_FALSE(DisplaySizeOf(display, &width, &height));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  DisplayResolutionOf(DisplayFigures{}, &x_dpi, &y_dpi);
  EXPECT_EQ(x_dpi, 96);
  EXPECT_EQ(y_dpi, 96);
}

TEST(DisplayFigures, AKnownDisplayAnswersItsFigures) {
  const DisplayFigures display{true, 2560, 1440, 192, 144};
  std::int32_t width = 0, height = 0, x_dpi = 0, y_dpi = 0;
  EXPECT_TRUE(DisplaySizeOf(display, &width, &height));
  EXPECT_EQ(width, 2560);
  EXPECT_EQ(height, 1440);
  DisplayResolutionOf(display, &x_dpi, &y_dpi);
  EXPECT_EQ(x_dpi, 192);
  EXPECT_EQ(y_dpi, 144);
}

TEST(DisplayFigures, TheSizeIsTheScreenInThePixelsTheProgramDraws) {
  struct Case {
    const char* desktop;
    MonitorReading monitor;
    bool known;
    std::int32_t width, height, dpi;
  };
  const Case cases[] = {
      // The geometry in logical units, as sway and X11 at a whole scale tell it.
      {"sway at scale 2", {1280, 1024, 2, 96, 2560, 2048, false}, true, 2560, 2048, 192},
      // mutter's default layout tells the geometry in device pixels at every scale.
      {"GNOME at scale 2", {2560, 2048, 2, 96, 2560, 2048, false}, true, 2560, 2048, 192},
      {"GNOME at scale 1", {1280, 1024, 1, 96, 1280, 1024, false}, true, 1280, 1024, 96},
      // A fractional 1.5: GTK draws at 2, and the compositor shrinks what it
      // draws by 3/4 to the output (mutter's logical layout alike).
      {"sway at scale 1.5", {1707, 1366, 2, 96, 2560, 2048, false}, true, 3414, 2732, 192},
      {"an output turned upright", {1024, 1280, 1, 96, 1280, 1024, true}, true, 1024, 1280, 96},
      {"turned upright at scale 2", {1024, 1280, 2, 96, 2560, 2048, true}, true, 2048, 2560, 192},
      {"GNOME turned upright at scale 2",
       {2048, 2560, 2, 96, 2560, 2048, true},
       true,
       2048,
       2560,
       192},
      {"no mode known (X11)", {1280, 1024, 2, 96, 0, 0, false}, true, 2560, 2048, 192},
      {"half a mode", {1280, 1024, 1, 96, 1920, 0, false}, true, 1280, 1024, 96},
      {"no resolution told", {1280, 1024, 2, 0, 0, 0, false}, true, 2560, 2048, 192},
      {"a resolution of 120", {1280, 1024, 1, 120, 0, 0, false}, true, 1280, 1024, 120},
      {"no monitor", {}, false, 0, 0, 96},
      {"a geometry without area", {1280, 0, 1, 96, 0, 0, false}, false, 0, 0, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    const DisplayFigures figures = FiguresOf(c.monitor);
    std::int32_t width = -1, height = -1, x_dpi = 0, y_dpi = 0;
    EXPECT_EQ(DisplaySizeOf(figures, &width, &height), c.known);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    DisplayResolutionOf(figures, &x_dpi, &y_dpi);
    EXPECT_EQ(x_dpi, c.dpi);
    EXPECT_EQ(y_dpi, c.dpi);
  }
}

}  // namespace
}  // namespace mirelight::platform
