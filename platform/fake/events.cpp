// The fake's per-thread event queues: a close request goes to the queue of
// the window's owner, which alone takes it.
#include <algorithm>
#include <chrono>

#include "platform/fake/fake_state.h"

namespace mirelight::platform::fake {

namespace {

bool Take(FakeState& state, std::thread::id self, Event* event) {
  const auto it = std::find_if(state.events.begin(), state.events.end(),
                               [self](const QueuedEvent& queued) { return queued.owner == self; });
  if (it == state.events.end()) return false;
  *event = it->event;
  state.events.erase(it);
  NoteChange(state);
  return true;
}

bool OwnsWindow(const FakeState& state, std::thread::id self) {
  return std::any_of(state.windows.begin(), state.windows.end(),
                     [self](const auto& entry) { return entry.second.owner == self; });
}

}  // namespace

bool CloseAsUser(std::int32_t number) {
  Locked state;
  const FakeWindow* window = FindWindow(*state, number);
  if (window == nullptr) return false;
  state->events.push_back({window->owner, Event{EventKind::kCloseWindow, number}});
  NoteChange(*state);
  return true;
}

}  // namespace mirelight::platform::fake

namespace mirelight::platform {

using namespace fake;

Event WaitEvent() {
  const std::thread::id self = std::this_thread::get_id();
  Locked state;
  Event event;
  state->changed.wait(state.lock(),
                      [&] { return Take(*state, self, &event) || !OwnsWindow(*state, self); });
  return event;
}

Event PollEvent() {
  const std::thread::id self = std::this_thread::get_id();
  Locked state;
  Event event;
  if (Take(*state, self, &event)) return event;
  // Nothing pending: give the processor away for about a millisecond.
  state->changed.wait_for(state.lock(), std::chrono::milliseconds(1),
                          [&] { return Take(*state, self, &event); });
  return event;
}

}  // namespace mirelight::platform
