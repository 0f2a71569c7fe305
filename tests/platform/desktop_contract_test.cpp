// The desktop layer as its contract states it, through its own calls only:
// the same test for every system.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/display.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_settings.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::Settings;
using mirelight::testing::WaitFor;
using DesktopContract = mirelight::testing::DesktopTest;

// Each of the eight threads drives its own window number, 20 through 27, through five rounds.
// Failed checks are counted in a shared atomic instead of asserted inside the threads, so every
// thread runs to the end and one expectation after the joins reports them all.
TEST_F(DesktopContract, ManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const std::int32_t number = 20 + t;
      for (int round = 0; round < 5; ++round) {
        // Rounds alternate the last two boolean arguments of the settings, so each thread opens
        // its window both ways.
        if (!OpenWindow(number, Settings(120, 40, round % 2 == 0, round % 2 == 1))) ++failures;
        if (!CreateProgressBar(number, 0, 0, 0, 120, 20, 0, 1000)) ++failures;
        if (!CreateTextLabel(number, 1, 0, 20, 120, 20, "busy")) ++failures;
        // All 1001 positions from 0 to 1000 are set, ending on the maximum of the range 0..1000,
        // so the value read back must be 1000.
        for (int i = 0; i <= 1000; ++i) SetProgressPosition(number, 0, i);
        if (ProgressPosition(number, 0) != 1000) ++failures;
        if (LabelText(number, 1) != "busy") ++failures;
        if (PollEvent().kind != EventKind::kNone) ++failures;
        PresentWindow(number);
        RemoveWindow(number);
        // After removal the number must be free again for the next round's OpenWindow.
        if (WindowExists(number)) ++failures;
      }
    });
  }
  // The threads are joined before the check, so every increment is counted.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(DesktopContract, DisplayListReadsTheScreen) {
  std::int32_t width = 0, height = 0;
  // The size and resolution must be the ones the fixture's screen is set up with, the same on both
  // axes.
  ASSERT_TRUE(PrimaryDisplaySize(&width, &height));
  EXPECT_EQ(width, testing::kScreenWidth);
  EXPECT_EQ(height, testing::kScreenHeight);
  std::int32_t dpi_x = 0, dpi_y = 0;
  DisplayLogicalResolution(&dpi_x, &dpi_y);
  EXPECT_EQ(dpi_x, testing::kScreenDpi);
  EXPECT_EQ(dpi_y, testing::kScreenDpi);
}

TEST_F(DesktopContract, HiddenWindowShowsOnlyWhenAsked) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  EXPECT_TRUE(WindowExists(3));
  // Opened with both flags false, the window exists but is not visible until PresentWindow.
  EXPECT_FALSE(WindowIsVisible(3));
  PresentWindow(3);
  EXPECT_TRUE(WindowIsVisible(3));
}

TEST_F(DesktopContract, WaitAndPollNeverHangWithoutEvents) {
  // No window: the wait returns at once.
  EXPECT_EQ(WaitEvent().kind, EventKind::kNone);
  ASSERT_TRUE(OpenWindow(2, Settings(100, 100, false, true)));
  const auto start = std::chrono::steady_clock::now();
  // With one window open and nothing happening, twenty polls must each return kNone and not block;
  // the 15 ms floor follows from each poll yielding about a millisecond.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(PollEvent().kind, EventKind::kNone);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Each poll yields about a millisecond; a blocking poll would never
  // return. The upper bound holds even for a sanitizer build on a loaded
  // machine.
  EXPECT_LT(elapsed, std::chrono::seconds(60));
  EXPECT_GE(elapsed, std::chrono::milliseconds(15));

  // A wait ends when another thread closes the waiter's last window.
  std::thread waiter([] {
    // The waiter owns window 7 and has no event coming, so its WaitEvent can end only when the
    // main thread removes that window.
    ASSERT_TRUE(OpenWindow(7, Settings(100, 100, false, true)));
    EXPECT_EQ(WaitEvent().kind, EventKind::kNone);
  });
  // Removing before the waiter has opened would let it open afterwards and wait forever, so the
  // main thread first waits for the window to exist.
  ASSERT_TRUE(WaitFor([] { return WindowExists(7); }));
  RemoveWindow(7);
  waiter.join();
}

TEST_F(DesktopContract, ProgressBarKeepsItsRangeAndLastValue) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, true, false)));
  // A range whose minimum equals its maximum (100..100) is refused, and so is a bar on window 4,
  // which was never opened.
  EXPECT_FALSE(CreateProgressBar(3, 0, 10, 30, 250, 20, 100, 100));  // empty range
  EXPECT_FALSE(CreateProgressBar(4, 0, 10, 30, 250, 20, 0, 100));    // no window
  ASSERT_TRUE(CreateProgressBar(3, 0, 10, 30, 250, 20, 0, 100));
  EXPECT_EQ(ProgressPosition(3, 0), 0);
  for (int i = 0; i < 100000; ++i) SetProgressPosition(3, 0, i % 101);
  SetProgressPosition(3, 0, 42);
  EXPECT_EQ(ProgressPosition(3, 0), 42);
  // Positions outside the range are clamped: 250 reads back as the maximum 100, and -5 as the
  // minimum 0.
  SetProgressPosition(3, 0, 250);
  EXPECT_EQ(ProgressPosition(3, 0), 100);
  SetProgressPosition(3, 0, -5);
  EXPECT_EQ(ProgressPosition(3, 0), 0);
  RemoveWindow(3);
  // Once the window is removed, its bar reads as 0 and further setting is ignored.
  EXPECT_EQ(ProgressPosition(3, 0), 0);
  SetProgressPosition(3, 0, 10);  // a closed bar is ignored
}

TEST_F(DesktopContract, LabelKeepsItsText) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  ASSERT_TRUE(CreateTextLabel(3, 1, 10, 10, 250, 20, "Analyzing image..."));
  EXPECT_EQ(LabelText(3, 1), "Analyzing image...");
  // Reusing control number 1 replaces the label, and the invalid byte 0xFF is stored as the UTF-8
  // replacement character EF BF BD.
  ASSERT_TRUE(CreateTextLabel(3, 1, 10, 10, 250, 20, "bad \xff byte"));  // replaces control 1
  EXPECT_EQ(LabelText(3, 1), "bad \xef\xbf\xbd byte");
  EXPECT_EQ(LabelText(3, 2), "");
  // Valid multi-byte UTF-8 comes back unchanged, and a control number without a label reads as
  // empty text.
  ASSERT_TRUE(CreateTextLabel(3, 2, 0, 0, 10, 10, "\xce\xb1\xce\xb2 \xe2\x80\x94 \xe3\x81\x82"));
  EXPECT_EQ(LabelText(3, 2), "\xce\xb1\xce\xb2 \xe2\x80\x94 \xe3\x81\x82");
  EXPECT_EQ(LabelText(3, 5), "");
  // A label on a window number that is not open is refused.
  EXPECT_FALSE(CreateTextLabel(9, 1, 0, 0, 10, 10, "no window"));
}

}  // namespace
}  // namespace mirelight::platform
