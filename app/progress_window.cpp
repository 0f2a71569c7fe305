#include "app/shared_values.h"
#include "app/slots.h"
#include "app/stages.h"
#include "platform/desktop.h"
#include "platform/threads.h"

namespace mirelight {

namespace {

constexpr std::int32_t kShowDelayMs = 1000;

MillisecondClock progress_clock = platform::MonotonicMilliseconds;

bool SearchEnded(const SharedValues& values) {
  return values.ProgressPercent.load(std::memory_order_relaxed) == 100;
}

}  // namespace

void SetProgressClock(MillisecondClock clock) {
  progress_clock = clock != nullptr ? clock : platform::MonotonicMilliseconds;
}

std::int32_t ProgressWindowThread(std::int32_t) {
  SharedValues& values = ProgramValues();
  const MillisecondClock clock = progress_clock;
  const std::int64_t start = clock();
  bool shown = false;

  platform::WindowSettings settings;
  settings.units = platform::Units::kToolkit;  // alike at every scale
  settings.client_width = 270;
  settings.client_height = 60;
  settings.title = "Mirelight";
  settings.visible = false;
  settings.close_box = false;
  if (!platform::OpenWindow(kProgressWindow, settings)) return 0;
  platform::CreateProgressBar(kProgressWindow, kProgressBar, 10, 30, 250, 20, 0, 100);
  platform::CreateTextLabel(kProgressWindow, kProgressLabel, 10, 10, 250, 20,
                            values.StatusText.c_str());

  for (;;) {
    platform::SetProgressPosition(kProgressWindow, kProgressBar,
                                  values.ProgressPercent.load(std::memory_order_relaxed));
    // Opening the window can itself take over a second on a busy machine,
    // by which time the search may be over: a finished search shows nothing.
    if (!shown && clock() - start > kShowDelayMs && !SearchEnded(values)) {
      platform::PresentWindow(kProgressWindow);
      shown = true;
    }
    // Close requests end up here and are ignored: the user cannot close the
    // window. When nothing is pending the poll yields about a millisecond.
    while (platform::PollEvent().kind != platform::EventKind::kNone) {
    }
    if (SearchEnded(values)) break;
  }

  platform::RemoveWindow(kProgressWindow);
  return 0;
}

}  // namespace mirelight
