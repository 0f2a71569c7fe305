// The progress window under a real window manager, for what only a real
// toolkit answers (the rest runs on the fake desktop, progress_window_test):
// where the window manager puts it, with which frame and actions, what a
// real close request does, and a real search of over a second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/shared_values.h"
#include "app/stages.h"
#include "platform/desktop.h"
#include "platform/image_store.h"
#include "platform/threads.h"
#include "processing/sad_kernels.h"
#include "tests/app/progress_clock.h"
#include "tests/support/stereogram.h"
#include "tests/support/x_window.h"

namespace mirelight {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::WindowExists;
using platform::WindowIsVisible;
using testing::ProgressClock;
using ProgressWindow = testing::ProgressWindowTest;

constexpr std::int32_t kWindow = 3;

// Watches window 3 from another thread while `run` runs, every millisecond.
struct Sighting {
  bool existed = false;
  bool visible = false;
  Clock::duration existed_for{};  // from the first to the last sighting
};
template <typename Run>
Sighting Watch(Run run) {
  std::atomic<bool> done{false};
  Sighting seen;
  std::thread watcher([&] {
    Clock::time_point first{};
    while (!done) {
      if (WindowExists(kWindow)) {
        const auto now = Clock::now();
        if (!seen.existed) first = now;
        seen.existed = true;
        seen.existed_for = now - first;
      }
      if (WindowIsVisible(kWindow)) seen.visible = true;
      std::this_thread::sleep_for(1ms);
    }
  });
  run();
  done = true;
  watcher.join();
  return seen;
}

TEST_F(ProgressWindow, IsCentredWithoutCloseActionAndIgnoresRealCloseRequests) {
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  values.ProgressPercent = 0;
  const std::int32_t thread = platform::StartThread(ProgressWindowThread, 0);
  ASSERT_GT(thread, 0);
  ASSERT_TRUE(testing::WaitFor([] { return WindowExists(kWindow); }));
  ProgressClock::Set(1001);
  ASSERT_TRUE(testing::WaitFor([] { return WindowIsVisible(kWindow); }));

  const std::uint64_t id = platform::WindowSystemId(kWindow);
  const testing::XWindowState state = testing::WaitUntilManaged(id);
  ASSERT_TRUE(state.viewable);
  EXPECT_EQ(state.width, 270);
  EXPECT_EQ(state.height, 60);
  const long outer_width = state.frame_left + state.width + state.frame_right;
  const long outer_height = state.frame_top + state.height + state.frame_bottom;
  EXPECT_NEAR(state.x - state.frame_left, (1280 - outer_width) / 2, 1);
  EXPECT_NEAR(state.y - state.frame_top, (1024 - outer_height) / 2, 1);
  EXPECT_EQ(state.allowed_actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos)
      << state.allowed_actions;
  EXPECT_NE(testing::CommandOutput("xprop -id " + testing::HexId(id) + " _NET_WM_NAME")
                .find("\"Mirelight\""),
            std::string::npos);
  EXPECT_EQ(platform::LabelText(kWindow, 1), "Analyzing image...");

  // Close requests reach the window and change nothing.
  testing::RequestClose(id);
  testing::RequestClose(id);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(WindowExists(kWindow));
  EXPECT_TRUE(WindowIsVisible(kWindow));
  EXPECT_TRUE(testing::QueryXWindow(id).viewable);

  values.ProgressPercent = 100;
  platform::WaitThread(thread);
  EXPECT_FALSE(WindowExists(kWindow));
  EXPECT_TRUE(testing::WaitFor([id] { return !testing::QueryXWindow(id).viewable; }));
}

TEST_F(ProgressWindow, SecondPassStillShowsItForALongSearch) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a search over a second takes too long in a sanitizer build";
#endif
  // A search of over a second, started with ProgressPercent at 100 as the
  // previous pass leaves it. The vector kernels search even the largest
  // pictures within about a second on a fast machine, so the search runs on
  // the portable kernel: about 1.5e9 pixel pairs, some 3 s here.
  const Isa saved = sad::Choice().ActiveIsa();
  ASSERT_TRUE(sad::Choice().Use(Isa::kPortable));
  constexpr int kWidth = 4000, kHeight = 1200;
  const auto source = testing::MakeStereogram(kWidth, kHeight, 700, {1000, 100, 1500, 300}, 6, 9);
  ASSERT_NE(platform::CreateImage(0, kWidth, kHeight, 24), nullptr);
  platform::SetImagePixels(source.data(), 0);
  SetProgressClock(nullptr);  // the search's own length is what counts here
  ProgramValues().ProgressPercent = 100;
  const Sighting seen = Watch([] { RunStage(AnalysisStage, 0); });
  sad::Choice().Use(saved);
  platform::FreeAllImages();
  EXPECT_EQ(ProgramValues().DetectedPeriod, 700);
  EXPECT_FALSE(WindowExists(kWindow));
  // The window exists from the progress thread's start to the search's last
  // shift; a machine that gets there within about a second cannot show it.
  ASSERT_TRUE(seen.existed);
  if (seen.existed_for < 1100ms) GTEST_SKIP() << "the search ended within a second on this machine";
  EXPECT_TRUE(seen.visible);
}

}  // namespace
}  // namespace mirelight
