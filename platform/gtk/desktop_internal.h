// Shared inside the desktop layer only: the UI thread's task queue, the
// window table and the event queues. GTK objects are touched on the UI thread
// alone; the other state says which lock guards it.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "platform/desktop.h"
#include "platform/desktop_helpers/display_figures.h"

namespace mirelight::platform::desktop {

// --- UI thread (ui_thread.cpp) ---

// Signals the end of a task that was run with RunOnUiThreadDeferred. Call it
// exactly once, on the UI thread.
using TaskDone = std::function<void()>;

// Runs `task` on the UI thread and waits until it has returned. Returns false
// (task not run) when the layer is not running. On the UI thread itself the
// task runs at once.
bool RunOnUiThread(std::function<void()> task);

// Runs `task` on the UI thread and waits until it calls the TaskDone it is
// given, which may be later, from a signal handler (a dialog's answer).
bool RunOnUiThreadDeferred(std::function<void(TaskDone)> task);

// Queues `task` for the UI thread without waiting. False when not running.
bool PostToUiThread(std::function<void()> task);

bool IsUiThread();

// The primary display as read at start-up: its place in toolkit units and
// scale factor, and the figures the display list answers.
struct DisplayInfo {
  GdkRectangle geometry{};  // toolkit units
  std::int32_t scale = 1;
  DisplayFigures figures;  // known when the screen's size was read
};
const DisplayInfo& PrimaryDisplay();  // fixed once StartDesktop returned true

// A position or size in `units` as toolkit units: screen pixels are rounded
// down for positions and up for sizes.
std::int32_t PositionInToolkitUnits(std::int32_t value, Units units);
std::int32_t SizeInToolkitUnits(std::int32_t value, Units units);

// --- Outputs (output_mode.cpp), UI thread ---

// An output's current mode in device pixels, as its hardware runs it.
struct OutputMode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool quarter_turned = false;  // shown turned by 90 or 270 degrees
  bool operator==(const OutputMode&) const = default;
};

// The current mode of the Wayland output that shows `monitor`; nothing on
// another display system or when no output tells one for it.
std::optional<OutputMode> CurrentModeOf(GdkMonitor* monitor);

// --- Account folders (account_folders.cpp) ---

// Called by StartDesktop before the toolkit starts and by StopDesktop after
// it ended: folders of the account that the toolkit created empty while the
// layer ran are removed again, so the program leaves nothing behind.
void NoteMissingAccountFolders();
void RemoveNewEmptyAccountFolders();

// --- Windows (windows.cpp), UI thread only ---

struct WindowRecord {
  std::int32_t number = 0;
  std::thread::id owner;
  Units units = Units::kScreenPixels;
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;  // holds the controls at their client positions
  std::map<std::int32_t, GtkWidget*> controls;
  std::uint64_t shown_order = 0;  // when the layer last showed it; 0 never
};

// The record of window `number`, or null (UI thread).
WindowRecord* WindowRecordOf(std::int32_t number);
// Puts `widget` under `control` into the window, replacing an older control.
void PutControl(WindowRecord& record, std::int32_t control, GtkWidget* widget, std::int32_t x,
                std::int32_t y, std::int32_t width, std::int32_t height);
// The window dialogs are made modal for, or null.
GtkWindow* DialogOwner();
void RemoveAllWindowsOnUiThread();

// --- Controls (controls.cpp) ---

// Forgets the progress bars of a window (any thread).
void ForgetProgressBars(std::int32_t window);
void ForgetProgressBar(std::int32_t window, std::int32_t control);

// --- Events (events.cpp), any thread ---

void AddWindowOwner(std::thread::id owner);
void RemoveWindowOwner(std::thread::id owner, std::int32_t window);  // also drops its events
void PushEvent(std::thread::id owner, Event event);

}  // namespace mirelight::platform::desktop
