/*
 * These tests check how display figures answer queries. Figures not marked known report no size,
 * with zeroed outputs, and a resolution of 96 by 96 dpi. Known figures give back their own values.
 */
#include "platform/images/display_figures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mirelight::platform {
namespace {

TEST(DisplayFigures, AnUnknownDisplayAnswersAsNoDisplay) {
  DisplayFigures display;
  display.width = 1920;  // read, but not known to be a display
  display.height = 1080;
  // The outputs start at -1, so the zeros checked below prove DisplaySizeOf writes them even when
  // it returns false.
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

}  // namespace
}  // namespace mirelight::platform
