#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/image_store.h"
#include "tests/support/window_settings.h"
#include "tests/support/x_window.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::QueryXWindow;
using mirelight::testing::WaitFor;
using mirelight::testing::WaitUntilManaged;
using mirelight::testing::XWindowState;

using mirelight::testing::Settings;

// Closes every window a test left open, so tests do not see each other's.
class DesktopTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveAllWindows(); }
};

TEST_F(DesktopTest, DisplayListReadsTheScreen) {
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(PrimaryDisplaySize(&width, &height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  std::int32_t dpi_x = 0, dpi_y = 0;
  DisplayLogicalResolution(&dpi_x, &dpi_y);
  EXPECT_EQ(dpi_x, 96);
  EXPECT_EQ(dpi_y, 96);
}

TEST_F(DesktopTest, WindowHasClientSizeAndCentredFrame) {
  struct Case {
    std::int32_t width, height;
    bool close_box;
  };
  const Case cases[] = {{270, 60, false}, {401, 301, true}, {1152, 922, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(OpenWindow(2, Settings(c.width, c.height, true, c.close_box)));
    EXPECT_TRUE(WindowIsVisible(2));
    const XWindowState state = WaitUntilManaged(WindowSystemId(2));
    ASSERT_TRUE(state.viewable);
    EXPECT_EQ(state.width, c.width);
    EXPECT_EQ(state.height, c.height);
    ASSERT_GE(state.frame_top, 0);
    const long outer_width = state.frame_left + state.width + state.frame_right;
    const long outer_height = state.frame_top + state.height + state.frame_bottom;
    const long outer_x = state.x - state.frame_left;
    const long outer_y = state.y - state.frame_top;
    EXPECT_NEAR(outer_x, (1280 - outer_width) / 2, 1);
    EXPECT_NEAR(outer_y, (1024 - outer_height) / 2, 1);
    RemoveWindow(2);
  }
}

TEST_F(DesktopTest, FrameOffersOnlyWhatTheSettingsAllow) {
  ASSERT_TRUE(OpenWindow(2, Settings(200, 100, true, true)));
  ASSERT_TRUE(OpenWindow(3, Settings(200, 100, true, false)));
  const XWindowState with_box = WaitUntilManaged(WindowSystemId(2));
  const XWindowState without_box = WaitUntilManaged(WindowSystemId(3));
  EXPECT_NE(with_box.allowed_actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos)
      << with_box.allowed_actions;
  EXPECT_EQ(without_box.allowed_actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos)
      << without_box.allowed_actions;
  for (const XWindowState* state : {&with_box, &without_box}) {
    for (const char* action :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE"}) {
      EXPECT_EQ(state->allowed_actions.find(action), std::string::npos)
          << action << " in " << state->allowed_actions;
    }
  }
}

TEST_F(DesktopTest, HiddenWindowShowsOnlyWhenAsked) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  EXPECT_TRUE(WindowExists(3));
  EXPECT_FALSE(WindowIsVisible(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(QueryXWindow(WindowSystemId(3)).viewable);
  PresentWindow(3);
  EXPECT_TRUE(WindowIsVisible(3));
  EXPECT_TRUE(WaitUntilManaged(WindowSystemId(3)).viewable);
}

TEST_F(DesktopTest, CloseRequestBecomesAnEventAndLeavesTheWindowOpen) {
  ASSERT_TRUE(OpenWindow(2, Settings(300, 200, true, true)));
  const std::uint64_t id = WindowSystemId(2);
  ASSERT_TRUE(WaitUntilManaged(id).viewable);
  mirelight::testing::RequestClose(id);
  const Event event = WaitEvent();
  EXPECT_EQ(event.kind, EventKind::kCloseWindow);
  EXPECT_EQ(event.window, 2);
  EXPECT_TRUE(WindowExists(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(QueryXWindow(id).viewable);
  EXPECT_EQ(PollEvent().kind, EventKind::kNone);
}

TEST_F(DesktopTest, EventsGoToTheOwnerThreadAndDieWithTheWindow) {
  // Window 5 belongs to a helper thread; window 6 to this one.
  std::atomic<int> stage{0};
  Event helper_event;
  std::thread helper([&] {
    ASSERT_TRUE(OpenWindow(5, Settings(100, 100, true, true)));
    stage = 1;
    helper_event = WaitEvent();
    stage = 2;
    // Wait for the second request to be queued and its window closed.
    while (stage != 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    helper_event = PollEvent();
    stage = 4;
  });
  ASSERT_TRUE(WaitFor([&] { return stage == 1; }));
  ASSERT_TRUE(OpenWindow(6, Settings(100, 100, true, true)));
  const std::uint64_t helper_id = WindowSystemId(5);
  const std::uint64_t own_id = WindowSystemId(6);
  ASSERT_TRUE(WaitUntilManaged(helper_id).viewable);
  ASSERT_TRUE(WaitUntilManaged(own_id).viewable);

  mirelight::testing::RequestClose(helper_id);
  ASSERT_TRUE(WaitFor([&] { return stage == 2; }));
  EXPECT_EQ(helper_event.kind, EventKind::kCloseWindow);
  EXPECT_EQ(helper_event.window, 5);
  EXPECT_EQ(PollEvent().kind, EventKind::kNone);  // nothing for this thread

  // A second request for window 5, then one for window 6: once this thread
  // has the event of 6, the one of 5 is queued for the helper. Closing
  // window 5 (from this thread) drops it.
  mirelight::testing::RequestClose(helper_id);
  mirelight::testing::RequestClose(own_id);
  const Event own = WaitEvent();
  EXPECT_EQ(own.kind, EventKind::kCloseWindow);
  EXPECT_EQ(own.window, 6);
  RemoveWindow(5);
  EXPECT_FALSE(WindowExists(5));
  stage = 3;
  helper.join();
  EXPECT_EQ(helper_event.kind, EventKind::kNone);
}

TEST_F(DesktopTest, WaitAndPollNeverHangWithoutEvents) {
  // No window: the wait returns at once.
  EXPECT_EQ(WaitEvent().kind, EventKind::kNone);
  ASSERT_TRUE(OpenWindow(2, Settings(100, 100, false, true)));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(PollEvent().kind, EventKind::kNone);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Each poll yields about a millisecond; a blocking poll would never
  // return. The upper bound holds even for a sanitizer build on a loaded
  // machine.
  EXPECT_LT(elapsed, std::chrono::seconds(60));
  EXPECT_GE(elapsed, std::chrono::milliseconds(15));

  // A wait ends when another thread closes the waiter's last window.
  std::thread waiter([] {
    ASSERT_TRUE(OpenWindow(7, Settings(100, 100, false, true)));
    EXPECT_EQ(WaitEvent().kind, EventKind::kNone);
  });
  ASSERT_TRUE(WaitFor([] { return WindowExists(7); }));
  RemoveWindow(7);
  waiter.join();
}

TEST_F(DesktopTest, ProgressBarKeepsItsRangeAndLastValue) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, true, false)));
  EXPECT_FALSE(CreateProgressBar(3, 0, 10, 30, 250, 20, 100, 100));  // empty range
  EXPECT_FALSE(CreateProgressBar(4, 0, 10, 30, 250, 20, 0, 100));    // no window
  ASSERT_TRUE(CreateProgressBar(3, 0, 10, 30, 250, 20, 0, 100));
  EXPECT_EQ(ProgressPosition(3, 0), 0);
  for (int i = 0; i < 100000; ++i) SetProgressPosition(3, 0, i % 101);
  SetProgressPosition(3, 0, 42);
  EXPECT_EQ(ProgressPosition(3, 0), 42);
  SetProgressPosition(3, 0, 250);
  EXPECT_EQ(ProgressPosition(3, 0), 100);
  SetProgressPosition(3, 0, -5);
  EXPECT_EQ(ProgressPosition(3, 0), 0);
  RemoveWindow(3);
  EXPECT_EQ(ProgressPosition(3, 0), 0);
  SetProgressPosition(3, 0, 10);  // a closed bar is ignored
}

TEST_F(DesktopTest, ProgressBarFillsItsHeight) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, true, false)));
  ASSERT_TRUE(CreateProgressBar(3, 0, 10, 30, 250, 20, 0, 100));
  SetProgressPosition(3, 0, 100);
  const std::uint64_t id = WindowSystemId(3);
  ASSERT_TRUE(WaitUntilManaged(id).viewable);
  std::vector<std::uint32_t> pixels;
  // The filled bar differs from the window's background in the rows near
  // its top and bottom, not only in a strip through its middle.
  ASSERT_TRUE(WaitFor([&] {
    pixels = mirelight::testing::CaptureWindow(id, 270, 60);
    return !pixels.empty() &&
           pixels[static_cast<std::size_t>(40) * 270 + 135] != pixels[5 * 270 + 5];
  }));
  const std::uint32_t background = pixels[5 * 270 + 5];
  for (int y : {33, 40, 46}) {
    EXPECT_NE(pixels[static_cast<std::size_t>(y) * 270 + 135], background) << "row " << y;
  }
}

TEST_F(DesktopTest, LabelShowsItsText) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  ASSERT_TRUE(CreateTextLabel(3, 1, 10, 10, 250, 20, "Analyzing image..."));
  EXPECT_EQ(LabelText(3, 1), "Analyzing image...");
  ASSERT_TRUE(CreateTextLabel(3, 1, 10, 10, 250, 20, "bad \xff byte"));  // replaces control 1
  EXPECT_EQ(LabelText(3, 1), "bad \xef\xbf\xbd byte");
  EXPECT_EQ(LabelText(3, 2), "");
  EXPECT_FALSE(CreateTextLabel(9, 1, 0, 0, 10, 10, "no window"));
}

TEST_F(DesktopTest, ImageControlShowsEveryPixelWithoutItsTopByte) {
  // A 32-bit image whose top bytes are 0 (as the stages write them) and one
  // with opaque top bytes must both show their colours.
  for (const std::uint32_t top : {0x00000000u, 0xFF000000u}) {
    SCOPED_TRACE(top);
    constexpr int kWidth = 97, kHeight = 61;
    ASSERT_NE(CreateImage(1, kWidth, kHeight, 32), nullptr);
    std::vector<Pixel> expected(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        expected[y * kWidth + x] =
            static_cast<Pixel>((x * 2) << 16 | (y * 4) << 8 | ((x + y) & 0xFF));
      }
    }
    std::vector<Pixel> stored(expected);
    for (Pixel& p : stored) p |= top;
    // Store the words as they are, top byte included.
    Bitmap& bitmap = *ImageBitmap(1);
    for (int y = 0; y < kHeight; ++y) {
      const int row = bitmap.bottom_up ? kHeight - 1 - y : y;
      std::memcpy(bitmap.bits.get() + static_cast<std::size_t>(row) * bitmap.stride,
                  stored.data() + y * kWidth, kWidth * 4);
    }
    ASSERT_TRUE(OpenWindow(2, Settings(kWidth, kHeight, true, true)));
    ASSERT_TRUE(CreateImageControl(2, 2, 0, 0, kWidth, kHeight, ImageBitmap(1)));
    FreeImage(1);  // the control keeps its own copy
    const std::uint64_t id = WindowSystemId(2);
    ASSERT_TRUE(WaitUntilManaged(id).viewable);
    std::vector<std::uint32_t> shown;
    ASSERT_TRUE(WaitFor([&] {
      shown = mirelight::testing::CaptureWindow(id, kWidth, kHeight);
      return shown == expected;
    })) << "first pixels shown: "
        << std::hex << (shown.empty() ? 0 : shown[0]) << " " << (shown.size() > 1 ? shown[1] : 0);
    RemoveWindow(2);
  }
}

}  // namespace
}  // namespace mirelight::platform
