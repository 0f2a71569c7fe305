/*
 * Checks the viewer's sizing arithmetic: ComputeViewLimits turns a display size into view limits,
 * FitToView shrinks an image to them keeping its proportions, and FileNamePart takes a path's last
 * component.
 */
#include "app/view_fit.h"

#include <gtest/gtest.h>

namespace mirelight {
namespace {

TEST(ComputeViewLimits, NinetyPercentHalvesToEven) {
  struct Case {
    std::int32_t w, h, lw, lh;
  };
  const Case cases[] = {
      {1280, 1024, 1152, 922},  // 921.6
      {1024, 768, 922, 691},    // 921.6, 691.2
      {1365, 1000, 1228, 900},  // 1228.5 goes to the even neighbour
      {1375, 5, 1238, 4},       // 1237.5 -> 1238, 4.5 -> 4
      {0, 0, 0, 0},             // unknown display
  };
  for (const Case& c : cases) {
    const ViewLimits limits = ComputeViewLimits(c.w, c.h);
    EXPECT_EQ(limits.width, c.lw) << c.w;
    EXPECT_EQ(limits.height, c.lh) << c.h;
  }
}

TEST(FitToView, ReducesToTheLimitingSide) {
  const ViewLimits limits{1152, 922};
  struct Case {
    std::int32_t w, h, fw, fh;
    bool reduced;
  };
  // The side that overshoots most sets the scale and the other side is truncated: 1600 x 1200
  // scales by 1152/1600 to 864 high. A side that would truncate to 0 comes out as 1.
  const Case cases[] =
      {
          {1152, 922, 1152, 922, false},  // exactly the limits
          {100, 50, 100, 50, false},     {1600, 1200, 1152, 864, true},
          {3000, 1000, 1152, 384, true}, {1000, 2000, 461, 922, true},
          {2304, 1844, 1152, 922, true},  // equal ratios: the height branch
          {1153, 100, 1152, 99, true},    // truncation
          {1200, 923, 1152, 886, true},  {1, 5000, 1, 922, true},  // would truncate to a width of 0
          {30000, 1, 1152, 1, true},     {0, 0, 0, 0, false},      // no revealed image
      };
  for (const Case& c : cases) {
    const ViewSize size = FitToView(c.w, c.h, limits);
    EXPECT_EQ(size.width, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(size.height, c.fh) << c.w << "x" << c.h;
    EXPECT_EQ(size.reduced, c.reduced) << c.w << "x" << c.h;
  }
}

// Zero limits mean an unknown display, so nothing is reduced.
TEST(FitToView, AnUnknownDisplayShowsTheImageAsItIs) {
  const ViewSize size = FitToView(5000, 4000, ViewLimits{0, 0});
  EXPECT_EQ(size.width, 5000);
  EXPECT_EQ(size.height, 4000);
  EXPECT_FALSE(size.reduced);
}

// Both '/' and '\\' separate; a trailing separator leaves an empty name.
TEST(FileNamePart, TakesWhatFollowsTheLastSeparator) {
  EXPECT_EQ(FileNamePart("/home/ann/pictures/stereo.jpg"), "stereo.jpg");
  EXPECT_EQ(FileNamePart("C:\\pictures\\stereo.jpg"), "stereo.jpg");
  EXPECT_EQ(FileNamePart("stereo.jpg"), "stereo.jpg");
  EXPECT_EQ(FileNamePart("/home/ann/"), "");
  EXPECT_EQ(FileNamePart(""), "");
  EXPECT_EQ(FileNamePart("/tmp/Ünïcode näme.png"), "Ünïcode näme.png");
}

}  // namespace
}  // namespace mirelight
