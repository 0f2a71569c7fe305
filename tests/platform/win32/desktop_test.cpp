// The Win32 desktop as the system sees its windows; what the contract alone
// says is tested in tests/platform/desktop_contract_test.cpp.
#include "platform/desktop.h"

#include <windows.h>
// Built on windows.h:
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_store.h"
#include "tests/platform/win32/win32_window.h"
#include "tests/support/close_requests.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_settings.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::CaptureClient;
using mirelight::testing::DesktopTest;
using mirelight::testing::PumpUntil;
using mirelight::testing::Settings;
using mirelight::testing::WaitFor;
using mirelight::testing::WindowHandle;

// The place of a child control in its parent's client area.
RECT ChildRect(HWND child) {
  // GetWindowRect gives screen coordinates; mapping from the screen (null source) into the parent
  // turns both corners, read as two POINTs, into client coordinates.
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Where two captures of `width` pixels a row first differ, for a message.
std::string FirstDifference(const std::vector<std::uint32_t>& shown,
                            const std::vector<std::uint32_t>& expected, int width) {
  // A failed capture comes back with a different size, and then no pixel can be compared.
  if (shown.size() != expected.size()) return "nothing captured";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != expected[i]) {
      char text[96];
      // The flat index is split by the row width; with width 98, index 200 is reported as (4, 2).
      std::snprintf(text, sizeof text, "at (%d, %d): %06x, not %06x", static_cast<int>(i % width),
                    static_cast<int>(i / width), shown[i], expected[i]);
      return text;
    }
  }
  // Empty when the captures match, so a passing check adds nothing to its message.
  return "";
}

TEST_F(DesktopTest, WindowHasClientSizeAndCentredFrame) {
  struct Case {
    std::int32_t width, height;
    bool close_box;
    Units units;
  };
  const Case cases[] = {{270, 60, false, Units::kToolkit},  // 96 dpi: one pixel per unit
                        {401, 301, true, Units::kScreenPixels},
                        // Narrower than the system's least captioned window.
                        {1, 48, true, Units::kScreenPixels},
                        {8, 48, false, Units::kScreenPixels},
                        {64, 9, true, Units::kScreenPixels},
                        {1152, 922, true, Units::kScreenPixels},
                        {2000, 1500, true, Units::kScreenPixels}};  // larger than the screen
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    WindowSettings settings = Settings(c.width, c.height, true, c.close_box);
    settings.units = c.units;
    ASSERT_TRUE(OpenWindow(2, settings));
    EXPECT_TRUE(WindowIsVisible(2));
    const HWND window = WindowHandle(2);
    ASSERT_NE(window, nullptr);
    RECT client{}, frame{};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    const long outer_width = frame.right - frame.left, outer_height = frame.bottom - frame.top;
    // A window narrower than the screen gets exactly the client size asked for, down to 1 pixel.
    // The 2000-pixel case is cut to the screen, so there only the outer frame is checked.
    if (c.width < testing::kScreenWidth) {
      EXPECT_EQ(client.right, c.width);
      EXPECT_EQ(client.bottom, c.height);
    } else {
      EXPECT_EQ(outer_width, testing::kScreenWidth);
      EXPECT_EQ(outer_height, testing::kScreenHeight);
    }
    // The frame is centred: with an outer width of 400 on a 1024-wide screen, left is (1024 - 400)
    // / 2 = 312. A window cut to the screen sits at 0.
    EXPECT_EQ(frame.left, (testing::kScreenWidth - outer_width) / 2);
    EXPECT_EQ(frame.top, (testing::kScreenHeight - outer_height) / 2);
    RemoveWindow(2);
  }
}

TEST_F(DesktopTest, FrameOffersOnlyWhatTheSettingsAllow) {
  ASSERT_TRUE(OpenWindow(2, Settings(200, 100, true, true)));
  ASSERT_TRUE(OpenWindow(3, Settings(200, 100, true, false)));
  // Styles are read back from the system rather than from the settings, so this checks what the
  // user can actually do with the frame.
  const LONG_PTR with_box = GetWindowLongPtrW(WindowHandle(2), GWL_STYLE);
  const LONG_PTR without_box = GetWindowLongPtrW(WindowHandle(3), GWL_STYLE);
  EXPECT_NE(with_box & WS_SYSMENU, 0);
  EXPECT_EQ(without_box & WS_SYSMENU, 0);  // no system menu, so no close box
  for (const LONG_PTR style : {with_box, without_box}) {
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    // Neither frame can be resized, minimised or maximised, whatever the close-box setting.
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  }
}

TEST_F(DesktopTest, HiddenWindowStaysOffTheScreenUntilPresented) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  EXPECT_FALSE(IsWindowVisible(WindowHandle(3)));
  PresentWindow(3);
  EXPECT_TRUE(IsWindowVisible(WindowHandle(3)));
}

TEST_F(DesktopTest, CloseRequestsBecomeEventsAndLeaveTheWindowOpen) {
  ASSERT_TRUE(OpenWindow(2, Settings(300, 200, true, true)));
  const HWND window = WindowHandle(2);
  // Another program's request, and the system menu's Close (as Alt+F4 and
  // the close box send it).
  PostMessageW(window, WM_CLOSE, 0, 0);
  // Both routes must become kCloseWindow events rather than destroying the window.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  // One event per posted message, both for window 2.
  for (int i = 0; i < 2; ++i) {
    const Event event = WaitEvent();
    EXPECT_EQ(event.kind, EventKind::kCloseWindow);
    EXPECT_EQ(event.window, 2);
  }
  EXPECT_TRUE(WindowExists(2));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(window));
  // Nothing else is queued: each close request produced exactly one event.
  EXPECT_EQ(PollEvent().kind, EventKind::kNone);
}

TEST_F(DesktopTest, EventsGoToTheOwnerThreadAndDieWithTheWindow) {
  // Records the first window the shared check asks to close, so its destruction can be checked
  // once the check returns.
  HWND helper_window = nullptr;  // the first asked to close
  mirelight::testing::ExpectCloseEventsGoToTheOwnerThreadAndDieWithTheWindow(
      [&](std::int32_t number) {
        if (helper_window == nullptr) helper_window = WindowHandle(number);
        PostMessageW(WindowHandle(number), WM_CLOSE, 0, 0);
      });
  // The helper destroyed its window when it took its messages.
  EXPECT_FALSE(IsWindow(helper_window));
}

TEST_F(DesktopTest, WindowRemovedByAnotherThreadIsDestroyedByItsOwner) {
  std::atomic<HWND> waiter_window{nullptr};
  std::thread waiter([&] {
    ASSERT_TRUE(OpenWindow(7, Settings(100, 100, false, true)));
    // The handle is published only after the window exists, so the main thread does not remove
    // window 7 before this thread owns it.
    waiter_window = WindowHandle(7);
    // Removal by another thread ends this wait with no event, and the owner then destroys the
    // window.
    EXPECT_EQ(WaitEvent().kind, EventKind::kNone);
  });
  ASSERT_TRUE(WaitFor([&] { return waiter_window != nullptr; }));
  RemoveWindow(7);
  waiter.join();
  EXPECT_FALSE(IsWindow(waiter_window));
}

TEST_F(DesktopTest, ProgressBarFillsItsPlaceAndShowsTheLastValue) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, true, false)));
  ASSERT_TRUE(CreateProgressBar(3, 0, 10, 30, 250, 20, 0, 100));
  const HWND bar = FindWindowExW(WindowHandle(3), nullptr, PROGRESS_CLASSW, nullptr);
  ASSERT_NE(bar, nullptr);
  const RECT place = ChildRect(bar);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 30);
  EXPECT_EQ(place.right - place.left, 250);
  EXPECT_EQ(place.bottom - place.top, 20);  // the whole height
  // A flood of positions must not lose or reorder the final value set after it.
  for (int i = 0; i < 100000; ++i) SetProgressPosition(3, 0, i % 101);
  SetProgressPosition(3, 0, 42);
  // Pumps messages until the bar itself, asked with PBM_GETPOS, reports 42.
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 42; }));
  // 250 lies above the 0 to 100 range, so the bar ends at its maximum.
  SetProgressPosition(3, 0, 250);
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 100; }));
}

TEST_F(DesktopTest, LabelShowsItsTextCentred) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  ASSERT_TRUE(CreateTextLabel(3, 1, 10, 10, 250, 20, "Analyzing image..."));
  // 0xFF is not valid UTF-8, so that byte shows as U+FFFD. Reusing control number 1 replaces the
  // first label.
  ASSERT_TRUE(CreateTextLabel(3, 1, 10, 10, 250, 20, "bad \xff byte"));  // replaces control 1
  const HWND label = FindWindowExW(WindowHandle(3), nullptr, L"Static", nullptr);
  ASSERT_NE(label, nullptr);
  // No second Static control after the first, so only one label is left.
  EXPECT_EQ(FindWindowExW(WindowHandle(3), label, L"Static", nullptr),
            nullptr);  // the old one went
  wchar_t text[64] = {};
  GetWindowTextW(label, text, 64);
  EXPECT_EQ(std::wstring(text), L"bad \uFFFD byte");
  const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
  EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER);
  EXPECT_NE(style & SS_CENTERIMAGE, 0);  // one line, centred vertically
  EXPECT_EQ(style & SS_ELLIPSISMASK, SS_ENDELLIPSIS);
}

TEST_F(DesktopTest, LabelTooShortForItsLineGrowsUpward) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  struct Case {
    std::int32_t y, height;
    long top;  // -1: the bottom edge less the line's height
  };
  // y 40, height 4 keeps the bottom at 44 and moves the top up by a line. y 2, height 4 would need
  // a top above the client area, so it stops at 0.
  const Case cases[] = {{40, 4, -1}, {2, 4, 0}};  // the second stops at the client top
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ASSERT_TRUE(CreateTextLabel(3, 1, 10, c.y, 250, c.height, "Analyzing image..."));
    const HWND label = FindWindowExW(WindowHandle(3), nullptr, L"Static", nullptr);
    ASSERT_NE(label, nullptr);
    const RECT place = ChildRect(label);
    EXPECT_EQ(place.bottom, c.y + c.height);  // bottom kept
    if (c.top >= 0) {
      EXPECT_EQ(place.top, c.top);
    } else {
      EXPECT_LT(place.top, c.y);
      // At least 10 pixels tall, enough for a line of the message font.
      EXPECT_GE(place.bottom - place.top, 10);  // a line of the message font
    }
  }
}

TEST_F(DesktopTest, ControlsAreMadeByTheOwnerThreadOnly) {
  ASSERT_TRUE(OpenWindow(3, Settings(270, 60, false, false)));
  // Only the thread that opened window 3 may add controls; calls from here fail and leave the
  // window in place.
  std::thread other([] {
    EXPECT_FALSE(CreateTextLabel(3, 1, 0, 0, 10, 10, "from elsewhere"));
    EXPECT_FALSE(CreateProgressBar(3, 0, 0, 0, 10, 10, 0, 10));
    EXPECT_TRUE(WindowExists(3));
  });
  other.join();
  EXPECT_FALSE(ControlExists(3, 1));
  EXPECT_FALSE(ControlExists(3, 0));
}

TEST_F(DesktopTest, ImageControlShowsEveryPixelWithoutItsTopByte) {
  // A 32-bit image whose top bytes are 0 (as the stages write them) and one
  // with opaque top bytes must both show their colours; the control is a
  // pixel wider and taller than the picture, and black there.
  for (const std::uint32_t top : {0x00000000u, 0xFF000000u}) {
    SCOPED_TRACE(top);
    // The control is one pixel larger than the picture each way, and the expected capture is black
    // in that extra column and row.
    constexpr int kWidth = 97, kHeight = 61, kBox = 1;
    ASSERT_NE(CreateImage(1, kWidth, kHeight, 32), nullptr);
    std::vector<std::uint32_t> expected((kWidth + kBox) * (kHeight + kBox), 0);
    Bitmap& bitmap = *ImageBitmap(1);
    for (int y = 0; y < kHeight; ++y) {
      std::vector<std::uint32_t> row(kWidth);
      for (int x = 0; x < kWidth; ++x) {
        // Each channel stays within a byte: x * 2 is at most 192, y * 4 at most 240, and the blue
        // sum is masked.
        const auto colour =
            static_cast<std::uint32_t>((x * 2) << 16 | (y * 4) << 8 | ((x + y) & 0xFF));
        expected[y * (kWidth + kBox) + x] = colour;
        row[x] = colour | top;  // stored as it is, top byte included
      }
      // Top row y goes to stored row kHeight - 1 - y when the bitmap is bottom-up, so the picture
      // shows upright either way.
      const int stored_row = bitmap.bottom_up ? kHeight - 1 - y : y;
      std::memcpy(bitmap.bits.get() + static_cast<std::size_t>(stored_row) * bitmap.stride,
                  row.data(), kWidth * 4);
    }
    ASSERT_TRUE(OpenWindow(2, Settings(kWidth + kBox, kHeight + kBox, true, true)));
    ASSERT_TRUE(CreateImageControl(2, 2, 0, 0, kWidth + kBox, kHeight + kBox, ImageBitmap(1)));
    // Freeing the image before anything is drawn proves the control does not depend on it.
    FreeImage(1);  // the control keeps its own copy
    EXPECT_TRUE(ControlExists(2, 2));
    const HWND window = WindowHandle(2);
    std::vector<std::uint32_t> shown;
    // Captures the client area again on each pump until it equals the expected pixels, which
    // allows for drawing that happens late.
    EXPECT_TRUE(PumpUntil([&] {
      shown = CaptureClient(window, kWidth + kBox, kHeight + kBox);
      return shown == expected;
    })) << FirstDifference(shown, expected, kWidth + kBox);
    RemoveWindow(2);
  }
}

}  // namespace
}  // namespace mirelight::platform
