// The progress window under a real window manager: hidden for a short
// search, shown after a little over a second for a long one, and impossible
// to close. Its delay is measured on a clock the tests drive, so that how
// fast the machine runs decides nothing.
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
#include "tests/support/stereogram.h"
#include "tests/support/x_window.h"

namespace mirelight {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::WindowExists;
using platform::WindowIsVisible;

constexpr std::int32_t kWindow = 3;

// The progress window's clock in these tests: each reading returns `now` and
// then adds `step` to it, and is counted, so that a test can tell when the
// window's thread has looked at the clock again.
struct FakeClock {
  static inline std::atomic<std::int64_t> now{0};
  static inline std::atomic<std::int64_t> step{0};
  static inline std::atomic<std::int64_t> readings{0};
  static std::int64_t Read() {
    ++readings;
    return now.fetch_add(step);
  }
  // Waits until the clock has been read twice more: the thread has then
  // acted on a reading taken after this call began.
  static bool WaitForTwoReadings() {
    const std::int64_t seen = readings;
    return testing::WaitFor([seen] { return readings >= seen + 2; });
  }
};

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeClock::now = 0;
    FakeClock::step = 0;
    FakeClock::readings = 0;
    SetProgressClock(FakeClock::Read);
  }
  void TearDown() override { SetProgressClock(nullptr); }
};

// Watches window 3 from another thread while `run` runs, every `interval`
// (0: back to back).
struct Sighting {
  bool existed = false;
  bool visible = false;
  Clock::duration existed_for{};  // from the first to the last sighting
};
template <typename Run>
Sighting Watch(Run run, Clock::duration interval = 1ms) {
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
      std::this_thread::sleep_for(interval);
    }
  });
  run();
  done = true;
  watcher.join();
  return seen;
}

TEST_F(ProgressWindow, ShortSearchNeverShowsIt) {
  // The clock stands still: the search ends within the second, however
  // long it takes.
  const auto source = testing::MakeStereogram(128, 16, 16, {40, 2, 80, 10}, 3, 5);
  ASSERT_NE(platform::CreateImage(0, 128, 16, 24), nullptr);
  platform::SetImagePixels(source.data(), 0);
  const Sighting seen = Watch([] { RunStage(AnalysisStage, 0); });
  EXPECT_FALSE(seen.visible);
  EXPECT_FALSE(WindowExists(kWindow));
  EXPECT_EQ(ProgramValues().DetectedPeriod, 16);
  platform::FreeAllImages();
}

TEST_F(ProgressWindow, ASearchOverBeforeTheWindowIsUpNeverShowsIt) {
  // Making the window took seconds (each reading of the clock is 5 s after
  // the one before), and meanwhile the search, played by the test, ended.
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  values.ProgressPercent = 100;
  FakeClock::step = 5000;
  // Watched back to back: a window shown by mistake is closed at once.
  const Sighting seen =
      Watch([] { platform::WaitThread(platform::StartThread(ProgressWindowThread, 0)); }, 0ms);
  EXPECT_GE(FakeClock::readings, 2) << "the thread never looked at the clock with its window up";
  EXPECT_FALSE(seen.visible);
  EXPECT_FALSE(WindowExists(kWindow));
}

TEST_F(ProgressWindow, LongSearchShowsItAfterOneSecondAndIgnoresCloseRequests) {
  // The search is played by the test: the window's thread only watches
  // ProgressPercent. The clock reads 0 when the thread starts.
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  values.ProgressPercent = 0;
  const std::int32_t thread = platform::StartThread(ProgressWindowThread, 0);
  ASSERT_GT(thread, 0);

  ASSERT_TRUE(testing::WaitFor([] { return WindowExists(kWindow); }));
  FakeClock::now = 1000;
  ASSERT_TRUE(FakeClock::WaitForTwoReadings());
  EXPECT_FALSE(WindowIsVisible(kWindow)) << "shown after one second, not more";
  FakeClock::now = 1001;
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

  values.ProgressPercent = 37;
  EXPECT_TRUE(testing::WaitFor([] { return platform::ProgressPosition(kWindow, 0) == 37; }));

  // Close requests reach the window and change nothing.
  testing::RequestClose(id);
  testing::RequestClose(id);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(WindowExists(kWindow));
  EXPECT_TRUE(WindowIsVisible(kWindow));
  EXPECT_TRUE(testing::QueryXWindow(id).viewable);

  values.ProgressPercent = 99;
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(WindowExists(kWindow));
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
