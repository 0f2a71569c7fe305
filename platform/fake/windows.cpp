// The fake's window table: numbered windows, each owned by the thread that
// opened it, and the layer's start and stop.
#include <algorithm>
#include <chrono>

#include "platform/fake/fake_state.h"

namespace mirelight::platform::fake {

namespace {

// The numbers come out ascending because the map is ordered by key.
std::vector<std::int32_t> ControlNumbers(const FakeWindow& window) {
  std::vector<std::int32_t> numbers;
  for (const auto& [number, control] : window.controls) numbers.push_back(number);
  return numbers;
}

void Show(FakeState& state, std::int32_t number, FakeWindow& window) {
  window.settings.visible = true;
  window.settings.controls_when_shown = ControlNumbers(window);
  // The counter is incremented before use, so the first show gets 1 and 0 can mean "never shown";
  // the most recent show holds the highest value.
  window.shown_order = ++state.show_counter;
  // History outlives the window and counts every show, including repeated presents.
  ++state.history[number].shown;
}

// Removes the window and drops its queued events; its owner's wait ends
// when this was the owner's last window.
void Remove(FakeState& state, std::int32_t number) {
  // A number that holds no window changes nothing and wakes no one.
  if (state.windows.erase(number) == 0) return;
  // Dropping its events keeps a window reopened under the same number from receiving a close
  // request queued for the old one.
  std::erase_if(state.events,
                [number](const QueuedEvent& queued) { return queued.event.window == number; });
  NoteChange(state);
}

}  // namespace

// One function-local static that every lock and lookup shares.
FakeState& State() {
  static FakeState state;
  return state;
}

void NoteChange(FakeState& state) {
  ++state.generation;
  state.changed.notify_all();
}

FakeWindow* FindWindow(FakeState& state, std::int32_t number) {
  // Outside the running phase every window looks absent, so after StopDesktop all the calls that
  // find windows answer as if none exist.
  if (state.phase != Phase::kRunning) return nullptr;
  const auto it = state.windows.find(number);
  return it == state.windows.end() ? nullptr : &it->second;
}

std::optional<WindowState> Window(std::int32_t number) {
  Locked state;
  const FakeWindow* window = FindWindow(*state, number);
  if (window == nullptr) return std::nullopt;
  WindowState copy = window->settings;
  copy.controls = ControlNumbers(*window);
  return copy;
}

WindowHistory History(std::int32_t number) {
  Locked state;
  // operator[] inserts a zero record for an unknown number, so such a number answers 0 opened and
  // 0 shown.
  return state->history[number];
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    Locked state;
    // The generation is read under the lock before the condition runs unlocked. A change made
    // while the condition runs then makes the generation differ from seen, and the wait below
    // returns at once instead of missing it.
    const std::uint64_t seen = state->generation;
    state.lock().unlock();
    if (condition()) return true;
    state.lock().lock();
    const auto changed = [&] { return state->generation != seen; };
    // False only when the one-minute deadline passes without any further change.
    if (!state->changed.wait_until(state.lock(), give_up, changed)) return false;
  }
}

}  // namespace mirelight::platform::fake

namespace mirelight::platform {

using namespace fake;

bool StartDesktop() {
  Locked state;
  // Only the first start moves the layer to running; after StopDesktop the phase stays stopped and
  // this returns false.
  if (state->phase == Phase::kNotStarted) state->phase = Phase::kRunning;
  return state->phase == Phase::kRunning;
}

void StopDesktop() {
  Locked state;
  // Clears everything without calling Remove, then notes a single change so that waiting owners
  // see they hold no window.
  state->windows.clear();
  state->events.clear();
  state->phase = Phase::kStopped;
  NoteChange(*state);
}

bool OpenWindow(std::int32_t number, const WindowSettings& settings) {
  Locked state;
  if (state->phase != Phase::kRunning) return false;
  // Reopening a number replaces the old window, together with its controls and queued events.
  Remove(*state, number);
  FakeWindow& window = state->windows[number];
  window.settings.title = settings.title != nullptr ? settings.title : "";
  window.settings.units = settings.units;
  window.settings.client_width = settings.client_width;
  window.settings.client_height = settings.client_height;
  window.settings.close_box = settings.close_box;
  window.owner = std::this_thread::get_id();
  // System ids only grow, so a reopened number gets a new id.
  window.system_id = ++state->last_system_id;
  ++state->history[number].opened;
  if (settings.visible) Show(*state, number, window);
  NoteChange(*state);
  return true;
}

void PresentWindow(std::int32_t number) {
  Locked state;
  FakeWindow* window = FindWindow(*state, number);
  if (window == nullptr) return;
  Show(*state, number, *window);
  NoteChange(*state);
}

void RemoveWindow(std::int32_t number) {
  Locked state;
  Remove(*state, number);
}

void RemoveAllWindows() {
  Locked state;
  while (!state->windows.empty()) Remove(*state, state->windows.begin()->first);
}

bool WindowExists(std::int32_t number) {
  Locked state;
  return FindWindow(*state, number) != nullptr;
}

bool WindowIsVisible(std::int32_t number) {
  Locked state;
  const FakeWindow* window = FindWindow(*state, number);
  return window != nullptr && window->settings.visible;
}

std::uint64_t WindowSystemId(std::int32_t number) {
  Locked state;
  const FakeWindow* window = FindWindow(*state, number);
  // 0 stands for a missing window, or for a layer that is not running.
  return window != nullptr ? window->system_id : 0;
}

}  // namespace mirelight::platform
