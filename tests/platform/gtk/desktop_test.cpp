// The GTK desktop as the X display shows it, looked at from outside; what
// the contract alone says is tested in tests/platform/desktop_contract_test.cpp.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/image_store.h"
#include "tests/support/close_requests.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/window_settings.h"
#include "tests/support/x_window.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::DesktopTest;
using mirelight::testing::QueryXWindow;
using mirelight::testing::Settings;
using mirelight::testing::WaitFor;
using mirelight::testing::WaitUntilManaged;
using mirelight::testing::XWindowState;

// Each case opens window 2, waits for the window manager to frame it, and checks two things: the
// client area has exactly the requested size, and the outer frame is centred on the screen to
// within one pixel.
TEST_F(DesktopTest, WindowHasClientSizeAndCentredFrame) {
  struct Case {
    std::int32_t width, height;
    bool close_box;
  };
  // 401 x 301 gives odd sizes, where halving the leftover screen space rounds down, so both
  // centring checks below allow a difference of 1.
  const Case cases[] = {{270, 60, false}, {401, 301, true}, {1152, 922, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(OpenWindow(2, Settings(c.width, c.height, true, c.close_box)));
    EXPECT_TRUE(WindowIsVisible(2));
    // Frame extents and position can only be trusted once the window is managed, so everything
    // below reads this snapshot.
    const XWindowState state = WaitUntilManaged(WindowSystemId(2));
    ASSERT_TRUE(state.viewable);
    EXPECT_EQ(state.width, c.width);
    EXPECT_EQ(state.height, c.height);
    // A negative top frame would make the outer sums below meaningless, so the test stops here
    // rather than report a misleading centre.
    ASSERT_GE(state.frame_top, 0);
    const long outer_width = state.frame_left + state.width + state.frame_right;
    const long outer_height = state.frame_top + state.height + state.frame_bottom;
    // The reported x and y are the client area's origin, so subtracting the left and top frame
    // gives the outer corner. For example, x 800 with a 2-pixel left frame gives an outer x of
    // 798.
    const long outer_x = state.x - state.frame_left;
    const long outer_y = state.y - state.frame_top;
    EXPECT_NEAR(outer_x, (testing::kScreenWidth - outer_width) / 2, 1);
    EXPECT_NEAR(outer_y, (testing::kScreenHeight - outer_height) / 2, 1);
    // Removing the window frees number 2 for the next case's OpenWindow.
    RemoveWindow(2);
  }
}

// The fourth Settings argument is the close box. Only the window with a close box may offer the
// close action, and neither window may offer maximize, minimize or resize.
TEST_F(DesktopTest, FrameOffersOnlyWhatTheSettingsAllow) {
  ASSERT_TRUE(OpenWindow(2, Settings(200, 100, true, true)));
  ASSERT_TRUE(OpenWindow(3, Settings(200, 100, true, false)));
  const XWindowState with_box = WaitUntilManaged(WindowSystemId(2));
  const XWindowState without_box = WaitUntilManaged(WindowSystemId(3));
  EXPECT_NE(with_box.allowed_actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos)
      << with_box.allowed_actions;
  EXPECT_EQ(without_box.allowed_actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos)
      << without_box.allowed_actions;
  // Both windows are fixed-size, so the same three actions must be absent from each.
  for (const XWindowState* state : {&with_box, &without_box}) {
    for (const char* action :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE"}) {
      EXPECT_EQ(state->allowed_actions.find(action), std::string::npos)
          << action << " in " << state->allowed_actions;
    }
  }
}

// Window 3 is opened with its visible setting false and must not be mapped until PresentWindow is
// called.
TEST_F(DesktopTest, HiddenWindowStaysOffTheScreenUntilPresented) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  // When nothing should happen there is no event to wait for, so a fixed pause gives a wrongly
  // mapped window time to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(QueryXWindow(WindowSystemId(3)).viewable);
  PresentWindow(3);
  EXPECT_TRUE(WaitUntilManaged(WindowSystemId(3)).viewable);
}

// A close request from outside must produce exactly one kCloseWindow event for window 2 and must
// leave the window existing and viewable.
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
  // kNone from PollEvent means the queue is empty, so the one request gave exactly one event.
  EXPECT_EQ(PollEvent().kind, EventKind::kNone);
}

// The lambda supplies the platform's way of closing: it waits until the numbered window is mapped,
// then asks the window manager to close it.
TEST_F(DesktopTest, EventsGoToTheOwnerThreadAndDieWithTheWindow) {
  mirelight::testing::ExpectCloseEventsGoToTheOwnerThreadAndDieWithTheWindow(
      [](std::int32_t number) {
        const std::uint64_t id = WindowSystemId(number);
        ASSERT_TRUE(WaitUntilManaged(id).viewable);
        mirelight::testing::RequestClose(id);
      });
}

TEST_F(DesktopTest, ProgressBarFillsItsHeight) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, true, false)));
  // The bar sits at (10, 30), 250 x 20, so it spans rows 30 to 49; range 0 to 100 set to 100 means
  // it is full.
  ASSERT_TRUE(CreateProgressBar(3, 0, 10, 30, 250, 20, 0, 100));
  SetProgressPosition(3, 0, 100);
  const std::uint64_t id = WindowSystemId(3);
  ASSERT_TRUE(WaitUntilManaged(id).viewable);
  std::vector<std::uint32_t> pixels;
  // The filled bar differs from the window's background in the rows near
  // its top and bottom, not only in a strip through its middle.
  ASSERT_TRUE(WaitFor([&] {
    // The capture is empty or unchanged until the window is drawn, so WaitFor retries it. Pixels
    // are row-major, 270 wide.
    pixels = mirelight::testing::CaptureWindow(id, 270, 60);
    return !pixels.empty() &&
           pixels[static_cast<std::size_t>(40) * 270 + 135] != pixels[5 * 270 + 5];
  }));
  const std::uint32_t background = pixels[5 * 270 + 5];
  // Rows 33, 40 and 46 lie near the bar's top, middle and bottom, at column 135.
  for (int y : {33, 40, 46}) {
    EXPECT_NE(pixels[static_cast<std::size_t>(y) * 270 + 135], background) << "row " << y;
  }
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
        // Red 2x, green 4y and blue (x+y) masked to a byte never reach the top byte. For example,
        // x 10 and y 3 give 0x140C0D.
        expected[y * kWidth + x] =
            static_cast<Pixel>((x * 2) << 16 | (y * 4) << 8 | ((x + y) & 0xFF));
      }
    }
    std::vector<Pixel> stored(expected);
    // The expected words keep a zero top byte, so the shown pixels must drop whatever top byte was
    // stored.
    for (Pixel& p : stored) p |= top;
    // Store the words as they are, top byte included.
    Bitmap& bitmap = *ImageBitmap(1);
    for (int y = 0; y < kHeight; ++y) {
      // In a bottom-up bitmap, image row y lives at stored row kHeight-1-y. Row starts use stride,
      // which can exceed kWidth*4.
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
    // The comparison must match exactly. On failure, the first two shown words are printed in hex.
    ASSERT_TRUE(WaitFor([&] {
      shown = mirelight::testing::CaptureWindow(id, kWidth, kHeight);
      return shown == expected;
    })) << "first pixels shown: "
        << std::hex << (shown.empty() ? 0 : shown[0]) << " " << (shown.size() > 1 ? shown[1] : 0);
    // Image 1 was freed and window 2 removed, so the next pass can create both again.
    RemoveWindow(2);
  }
}

}  // namespace
}  // namespace mirelight::platform
