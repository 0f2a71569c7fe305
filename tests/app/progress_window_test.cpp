// The progress window on the fake desktop: hidden for a short search, shown
// after a little over a second for a long one, impossible to close, and laid
// out within its client area at every display. Its delay is measured on a
// clock the tests drive (progress_clock.h).
#include <gtest/gtest.h>

#include "app/shared_values.h"
#include "app/slots.h"
#include "app/stages.h"
#include "platform/desktop.h"
#include "platform/fake/fake_desktop.h"
#include "platform/image_store.h"
#include "platform/threads.h"
#include "tests/app/progress_clock.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

using platform::WindowExists;
using platform::WindowIsVisible;
using testing::ProgressClock;
using ProgressWindow = testing::ProgressWindowTest;
namespace fake = platform::fake;

// Starts the window's thread with the search, played by the test, at 0 %.
std::int32_t StartWindowForALongSearch() {
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  values.ProgressPercent = 0;
  return platform::StartThread(ProgressWindowThread, 0);
}

// Ends the search the test plays and waits until the window is gone.
void EndSearch(std::int32_t thread) {
  ProgramValues().ProgressPercent = 100;
  platform::WaitThread(thread);
}

TEST_F(ProgressWindow, ShortSearchNeverShowsIt) {
  // The clock stands still: the search ends within the second, however
  // long it takes.
  const auto source = testing::MakeStereogram(128, 16, 16, {40, 2, 80, 10}, 3, 5);
  ASSERT_NE(platform::CreateImage(0, 128, 16, 24), nullptr);
  platform::SetImagePixels(source.data(), 0);
  const fake::WindowHistory before = fake::History(kProgressWindow);
  RunStage(AnalysisStage, 0);
  EXPECT_EQ(fake::History(kProgressWindow).opened, before.opened + 1);
  EXPECT_EQ(fake::History(kProgressWindow).shown, before.shown);
  EXPECT_FALSE(WindowExists(kProgressWindow));
  EXPECT_EQ(ProgramValues().DetectedPeriod, 16);
  platform::FreeAllImages();
}

TEST_F(ProgressWindow, ASearchOverBeforeTheWindowIsUpNeverShowsIt) {
  // Making the window took seconds (each reading of the clock is 5 s after
  // the one before), and meanwhile the search, played by the test, ended.
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  values.ProgressPercent = 100;
  ProgressClock::Set(0, 5000);
  const fake::WindowHistory before = fake::History(kProgressWindow);
  platform::WaitThread(platform::StartThread(ProgressWindowThread, 0));
  EXPECT_GE(ProgressClock::Readings(), 2)
      << "the thread never looked at the clock with its window up";
  EXPECT_EQ(fake::History(kProgressWindow).opened, before.opened + 1);
  EXPECT_EQ(fake::History(kProgressWindow).shown, before.shown);
  EXPECT_FALSE(WindowExists(kProgressWindow));
}

TEST_F(ProgressWindow, LongSearchShowsItAfterOneSecondAndIgnoresCloseRequests) {
  // The window's thread only watches ProgressPercent. The clock reads 0
  // when the thread starts.
  const std::int32_t thread = StartWindowForALongSearch();
  ASSERT_GT(thread, 0);

  ASSERT_TRUE(fake::WaitUntil([] { return WindowExists(kProgressWindow); }));
  ProgressClock::Set(1000);
  ASSERT_TRUE(ProgressClock::WaitForTwoReadings());
  EXPECT_FALSE(WindowIsVisible(kProgressWindow)) << "shown after one second, not more";
  ProgressClock::Set(1001);
  ASSERT_TRUE(fake::WaitUntil([] { return WindowIsVisible(kProgressWindow); }));

  const auto window = fake::Window(kProgressWindow);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->units, platform::Units::kToolkit);
  EXPECT_EQ(window->client_width, 270);
  EXPECT_EQ(window->client_height, 60);
  EXPECT_EQ(window->title, "Mirelight");
  EXPECT_FALSE(window->close_box);
  EXPECT_EQ(platform::LabelText(kProgressWindow, kProgressLabel), "Analyzing image...");

  ProgramValues().ProgressPercent = 37;
  EXPECT_TRUE(fake::WaitUntil(
      [] { return platform::ProgressPosition(kProgressWindow, kProgressBar) == 37; }));

  // Close requests reach the window's thread and change nothing. Once the
  // bar has shown two more values, a round of the thread's loop that
  // began after the requests has polled them.
  ASSERT_TRUE(fake::CloseAsUser(kProgressWindow));
  ASSERT_TRUE(fake::CloseAsUser(kProgressWindow));
  for (const std::int32_t percent : {38, 99}) {
    ProgramValues().ProgressPercent = percent;
    ASSERT_TRUE(fake::WaitUntil([percent] {
      return platform::ProgressPosition(kProgressWindow, kProgressBar) == percent;
    }));
  }
  EXPECT_TRUE(WindowExists(kProgressWindow));
  EXPECT_TRUE(WindowIsVisible(kProgressWindow));
  EndSearch(thread);
  EXPECT_FALSE(WindowExists(kProgressWindow));
}

TEST_F(ProgressWindow, ItsControlsLieWithinItsClientAreaOnEveryDisplay) {
  const fake::FakeDisplay saved = fake::Display();
  const fake::FakeDisplay displays[] = {{1280, 1024, 96, 96, 1},
                                        {800, 600, 96, 96, 1},
                                        {2560, 1600, 192, 192, 2},
                                        {3840, 2160, 288, 288, 3}};
  for (const fake::FakeDisplay& display : displays) {
    SCOPED_TRACE(display.scale);
    fake::SetDisplay(display);
    ProgressClock::Set(0, 1001);  // shown at its first look at the clock
    const std::int32_t thread = StartWindowForALongSearch();
    ASSERT_TRUE(fake::WaitUntil([] { return WindowIsVisible(kProgressWindow); }));
    const auto window = fake::Window(kProgressWindow);
    const auto bar = fake::Control(kProgressWindow, kProgressBar);
    const auto label = fake::Control(kProgressWindow, kProgressLabel);
    EndSearch(thread);
    ASSERT_TRUE(window && bar && label);

    EXPECT_EQ(window->controls_when_shown,
              (std::vector<std::int32_t>{kProgressBar, kProgressLabel}));
    EXPECT_EQ(bar->kind, fake::ControlKind::kProgressBar);
    EXPECT_EQ(bar->minimum, 0);
    EXPECT_EQ(bar->maximum, 100);
    EXPECT_EQ(label->kind, fake::ControlKind::kTextLabel);
    for (const fake::ControlState& control : {*bar, *label}) {
      EXPECT_GE(control.x, 0);
      EXPECT_GE(control.y, 0);
      EXPECT_GT(control.width, 0);
      EXPECT_GT(control.height, 0);
      EXPECT_LE(control.x + control.width, window->client_width);
      EXPECT_LE(control.y + control.height, window->client_height);
      // Centred across the window.
      EXPECT_EQ(control.x, window->client_width - control.x - control.width);
    }
    EXPECT_LE(label->y + label->height, bar->y) << "the text stands above the bar";
    EXPECT_LE(fake::ScreenPixels(window->client_width, window->units), display.width);
    EXPECT_LE(fake::ScreenPixels(window->client_height, window->units), display.height);
  }
  fake::SetDisplay(saved);
}

}  // namespace
}  // namespace mirelight
