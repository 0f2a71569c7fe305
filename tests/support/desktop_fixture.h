// The display the desktop tests run on, and their fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/desktop.h"

namespace mirelight::testing {

// The private display of scripts/lib/with-display.sh, where Wine draws its
// desktop too: 1280 x 1024 screen pixels at 96 dpi.
constexpr std::int32_t kScreenWidth = 1280;
constexpr std::int32_t kScreenHeight = 1024;
constexpr std::int32_t kScreenDpi = 96;

// Closes every window a test left open, so tests do not see each other's.
class DesktopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::RemoveAllWindows();
    platform::PollEvent();  // lets this thread's windows finish going (Win32: its messages)
  }
};

}  // namespace mirelight::testing
