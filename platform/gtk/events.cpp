// The per-thread event queues: the UI thread pushes, the owner thread takes.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/gtk/desktop_internal.h"

namespace mirelight::platform::desktop {

namespace {

// Tags each event with the thread that owns its window, so one shared queue serves every thread.
struct QueuedEvent {
  std::thread::id owner;
  Event event;
};

std::mutex event_mutex;
std::condition_variable event_arrived;  // also signalled when a window goes
std::deque<QueuedEvent> queue;
// Counts the open windows of each thread; a thread's entry is erased once its count falls to zero.
std::map<std::thread::id, std::int32_t> windows_owned;

// Caller holds event_mutex.
bool TakeLocked(std::thread::id self, Event* event) {
  // Takes the oldest event addressed to self, skipping other threads' events, so each thread sees
  // its own in arrival order.
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->owner == self) {
      *event = it->event;
      queue.erase(it);
      return true;
    }
  }
  return false;
}

bool OwnsWindowLocked(std::thread::id self) {
  const auto it = windows_owned.find(self);
  return it != windows_owned.end() && it->second > 0;
}

}  // namespace

void AddWindowOwner(std::thread::id owner) {
  std::lock_guard lock(event_mutex);
  ++windows_owned[owner];
}

void RemoveWindowOwner(std::thread::id owner, std::int32_t window) {
  std::lock_guard lock(event_mutex);
  // Drops every pending event of the window, whoever it was queued for.
  std::erase_if(queue,
                [window](const QueuedEvent& queued) { return queued.event.window == window; });
  const auto it = windows_owned.find(owner);
  if (it != windows_owned.end() && --it->second <= 0) windows_owned.erase(it);
  // Wakes waiters so that a thread that has just lost its last window stops blocking in WaitEvent.
  event_arrived.notify_all();
}

void PushEvent(std::thread::id owner, Event event) {
  std::lock_guard lock(event_mutex);
  queue.push_back({owner, event});
  event_arrived.notify_all();
}

}  // namespace mirelight::platform::desktop

namespace mirelight::platform {

using namespace desktop;

Event WaitEvent() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(event_mutex);
  Event event;
  // Returns a default Event as soon as the thread owns no window and has nothing queued, even
  // without blocking.
  event_arrived.wait(lock, [&] { return TakeLocked(self, &event) || !OwnsWindowLocked(self); });
  return event;
}

Event PollEvent() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(event_mutex);
  Event event;
  if (TakeLocked(self, &event)) return event;
  // Nothing pending: give the processor away for about a millisecond.
  event_arrived.wait_for(lock, std::chrono::milliseconds(1),
                         [&] { return TakeLocked(self, &event); });
  // A default Event when nothing arrives within the wait.
  return event;
}

}  // namespace mirelight::platform
