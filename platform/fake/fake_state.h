// Shared inside the fake desktop only: its one table of windows, events,
// display and dialog script, guarded by one lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace mirelight::platform::fake {

struct FakeWindow {
  WindowState settings;  // its controls lists are filled in only for Window()
  std::thread::id owner;
  std::map<std::int32_t, ControlState> controls;
  std::uint64_t shown_order = 0;  // when it was last shown; 0 never
  std::uint64_t system_id = 0;
};

struct QueuedEvent {
  std::thread::id owner;
  Event event;
};

enum class Phase { kNotStarted, kRunning, kStopped };

struct FakeState {
  std::mutex mutex;
  std::condition_variable changed;  // after every change of the tables below
  std::uint64_t generation = 0;     // counts those changes
  Phase phase = Phase::kNotStarted;
  std::map<std::int32_t, FakeWindow> windows;
  std::map<std::int32_t, WindowHistory> history;
  std::deque<QueuedEvent> events;
  std::uint64_t show_counter = 0;
  std::uint64_t last_system_id = 0;
  FakeDisplay display;
  std::deque<std::string> file_choices;
  std::vector<std::string> file_dialog_titles;
  std::vector<MessageBoxShown> message_boxes;
};

FakeState& State();

// The state with its lock held while this lives: state->windows and so on.
class Locked {
 public:
  Locked() : lock_(State().mutex) {}
  FakeState* operator->() const { return &State(); }
  FakeState& operator*() const { return State(); }
  std::unique_lock<std::mutex>& lock() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

// The rest is called with State().mutex held.

// Counts a change and wakes every thread that waits for one.
void NoteChange(FakeState& state);
// Window `number` while the layer runs, otherwise null.
FakeWindow* FindWindow(FakeState& state, std::int32_t number);

}  // namespace mirelight::platform::fake
