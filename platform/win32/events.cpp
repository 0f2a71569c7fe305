// The per-thread event queues. The window procedure, running on the owner
// thread while it takes its messages, queues the events; WaitEvent and
// PollEvent take the messages and then the events.
#include "platform/win32/desktop_internal.h"

namespace mirelight::platform::win32 {

namespace {

enum class Taken { kEvent, kNothing, kNoWindows };

// The calling thread's next event, if any, and whether it owns a window.
Taken Take(DWORD self, Event* event) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (auto it = table.events.begin(); it != table.events.end(); ++it) {
    if (it->owner == self) {
      *event = it->event;
      table.events.erase(it);
      return Taken::kEvent;
    }
  }
  for (const auto& [number, record] : table.windows) {
    if (record.owner == self) return Taken::kNothing;
  }
  return Taken::kNoWindows;
}

}  // namespace

}  // namespace mirelight::platform::win32

namespace mirelight::platform {

using namespace win32;

Event WaitEvent() {
  const DWORD self = GetCurrentThreadId();
  Event event;
  for (;;) {
    if (Take(self, &event) != Taken::kNothing) return event;
    PumpMessages();
    if (Take(self, &event) != Taken::kNothing) return event;
    // Wakes for any message, sent ones included: a close request, or
    // another thread's removal of a window of this thread.
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

Event PollEvent() {
  const DWORD self = GetCurrentThreadId();
  Event event;
  if (Take(self, &event) == Taken::kEvent) return event;
  PumpMessages();
  if (Take(self, &event) == Taken::kEvent) return event;
  // Nothing pending: give the processor away for about a millisecond, or
  // until a new message comes (the ones waiting were all taken above).
  MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, 0);
  PumpMessages();
  if (Take(self, &event) == Taken::kEvent) return event;
  return Event{};
}

}  // namespace mirelight::platform
