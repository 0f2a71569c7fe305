// The desktop layer's close events as its contract states them, for the
// tests of a system that can make a real close request (the contract has no
// call that makes one): each system's tests pass their own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/desktop.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_settings.h"

namespace mirelight::testing {

// Asks the window system to close window `number`, as the user or another
// program would.
using CloseRequest = std::function<void(std::int32_t number)>;

// Window 5 belongs to a helper thread, window 6 to the calling one: a close
// request goes to its window owner's queue only, and removing a window drops
// the requests still queued for it.
inline void ExpectCloseEventsGoToTheOwnerThreadAndDieWithTheWindow(
    const CloseRequest& request_close) {
  using platform::Event;
  using platform::EventKind;
  constexpr std::int32_t kHelperWindow = 5, kOwnWindow = 6;
  std::atomic<int> stage{0};
  Event helper_event;
  std::thread helper([&] {
    ASSERT_TRUE(platform::OpenWindow(kHelperWindow, Settings(100, 100, true, true)));
    stage = 1;
    helper_event = platform::WaitEvent();
    stage = 2;
    // Takes nothing until the second request is made and its window removed.
    while (stage != 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    helper_event = platform::PollEvent();
    stage = 4;
  });
  ASSERT_TRUE(WaitFor([&] { return stage == 1; }));
  ASSERT_TRUE(platform::OpenWindow(kOwnWindow, Settings(100, 100, true, true)));

  request_close(kHelperWindow);
  ASSERT_TRUE(WaitFor([&] { return stage == 2; }));
  EXPECT_EQ(helper_event.kind, EventKind::kCloseWindow);
  EXPECT_EQ(helper_event.window, kHelperWindow);
  EXPECT_EQ(platform::PollEvent().kind, EventKind::kNone);  // nothing for this thread

  // A second request for the helper's window, then one for this thread's:
  // once this thread has the event of its own, the helper's is queued.
  // Removing the helper's window (from this thread) drops it.
  request_close(kHelperWindow);
  request_close(kOwnWindow);
  const Event own = platform::WaitEvent();
  EXPECT_EQ(own.kind, EventKind::kCloseWindow);
  EXPECT_EQ(own.window, kOwnWindow);
  platform::RemoveWindow(kHelperWindow);
  EXPECT_FALSE(platform::WindowExists(kHelperWindow));
  stage = 3;
  helper.join();
  EXPECT_EQ(helper_event.kind, EventKind::kNone);
}

}  // namespace mirelight::testing
