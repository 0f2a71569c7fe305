#include "platform/desktop_helpers/label_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace mirelight::platform {
namespace {

TEST(LabelBox, GrowsUpwardUntilTheLineFitsButNotAboveTheClientArea) {
  struct Case {
    std::int32_t top, bottom, needed;
    std::optional<std::int32_t> new_top;
  };
  const Case cases[] = {
      {10, 30, 20, std::nullopt},  // exactly high enough
      {10, 30, 5, std::nullopt},   // higher than the line
      {10, 30, 25, 5},             // raised, bottom kept
      {10, 30, 40, 0},             // stopped at the client area's top
      {0, 20, 30, 0},              // already at the top
      {-5, 5, 12, 0},              // a box above the client area comes down to its top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelTopToFit(c.top, c.bottom, c.needed), c.new_top)
        << c.top << ".." << c.bottom << " needing " << c.needed;
  }
}

}  // namespace
}  // namespace mirelight::platform
