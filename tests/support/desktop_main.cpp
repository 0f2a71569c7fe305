// Test entry for tests that need the desktop layer: starts it once for the
// whole run (it cannot be restarted) and stops it at the end.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/threads.h"

namespace {

class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(mirelight::platform::StartDesktop()) << "no display"; }
  // As the program's shutdown: windows and the UI thread, then thread handles.
  void TearDown() override {
    mirelight::platform::StopDesktop();
    mirelight::platform::ReleaseAllThreads();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);
  return RUN_ALL_TESTS();
}
