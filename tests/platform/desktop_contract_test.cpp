// The desktop layer as its contract states it, through its own calls only:
// the same test for every system.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "tests/support/window_settings.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::Settings;

TEST(DesktopContract, ManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const std::int32_t number = 20 + t;
      for (int round = 0; round < 5; ++round) {
        if (!OpenWindow(number, Settings(120, 40, round % 2 == 0, round % 2 == 1))) ++failures;
        if (!CreateProgressBar(number, 0, 0, 0, 120, 20, 0, 1000)) ++failures;
        if (!CreateTextLabel(number, 1, 0, 20, 120, 20, "busy")) ++failures;
        for (int i = 0; i <= 1000; ++i) SetProgressPosition(number, 0, i);
        if (ProgressPosition(number, 0) != 1000) ++failures;
        if (LabelText(number, 1) != "busy") ++failures;
        if (PollEvent().kind != EventKind::kNone) ++failures;
        PresentWindow(number);
        RemoveWindow(number);
        if (WindowExists(number)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace mirelight::platform
