// The fake desktop, as a test drives and reads it. The fake implements the
// desktop, display and picture contracts (platform/desktop.h, display.h,
// picture.h) in memory: no window system, no display, nothing drawn.
//
// - Windows, controls and event queues follow the contract's threading
//   rules: a window belongs to the thread that opened it, its events go to
//   that thread's queue, WaitEvent answers kNone at once for a thread that
//   owns no window and as soon as its last window is closed. Any thread may
//   make any call, controls included.
// - Toolkit units are `scale` screen pixels each (see FakeDisplay); sizes and
//   geometry are kept as given, in the window's units. A label keeps its box:
//   the fake's text has no height, so it never grows upward.
// - The file dialog answers from a script (QueueFileChoice) at once, and a
//   message box is recorded and closed at once; both record what they were
//   asked.
// - The picture reader reads nothing: every file is refused, so the image
//   store's own decoders are the only readers of a binary that links the fake.
// - The threads and files are the real system's.
//
// Threads: every function here may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "processing/processing.h"

namespace mirelight::platform::fake {

// --- The display -----------------------------------------------------------

// What the fake display reports: PrimaryDisplaySize gives width x height
// (false for a side below 1), DisplayLogicalResolution the dpi. A toolkit
// unit is `scale` screen pixels. Until a test sets another, 1280 x 1024 at
// 96 dpi and scale 1.
struct FakeDisplay {
  std::int32_t width = 1280;
  std::int32_t height = 1024;
  std::int32_t x_dpi = 96;
  std::int32_t y_dpi = 96;
  std::int32_t scale = 1;
};

// Takes effect at once, as if the layer had started on that display.
void SetDisplay(const FakeDisplay& display);
FakeDisplay Display();

// `value` of a window's units in screen pixels of the current display.
std::int32_t ScreenPixels(std::int32_t value, Units units);

// --- Windows and controls --------------------------------------------------

enum class ControlKind : std::int32_t { kProgressBar, kTextLabel, kImage };

struct ControlState {
  ControlKind kind = ControlKind::kTextLabel;
  std::int32_t x = 0, y = 0, width = 0, height = 0;     // client coordinates, the window's units
  std::string text;                                     // a label's, as LabelText gives it
  std::int32_t minimum = 0, maximum = 0, position = 0;  // a progress bar's
  // An image control's copy of its bitmap, 0x00RRGGBB top row first; empty
  // (0 x 0) when it was given no picture.
  std::int32_t image_width = 0, image_height = 0;
  std::vector<Pixel> pixels;
};

struct WindowState {
  std::string title;
  Units units = Units::kScreenPixels;
  std::int32_t client_width = 0, client_height = 0;
  bool visible = false;
  bool close_box = true;
  std::vector<std::int32_t> controls;  // numbers, ascending
  // The controls it held when it was last shown (empty while never shown).
  std::vector<std::int32_t> controls_when_shown;
};

// What window `number` is now; nothing for a number that holds no window.
std::optional<WindowState> Window(std::int32_t number);
std::optional<ControlState> Control(std::int32_t window, std::int32_t control);

// How often a window was opened and shown (opened visible or presented)
// under `number` since the process started, whether or not it still exists.
struct WindowHistory {
  std::int32_t opened = 0;
  std::int32_t shown = 0;
};
WindowHistory History(std::int32_t number);

// Asks to close window `number` as the user's close box does: a
// kCloseWindow event for its owner; the window stays open. False when the
// number holds no window.
bool CloseAsUser(std::int32_t number);

// Waits until `condition` holds, checking it now and after every change of
// the fake's windows, controls and events. The condition is called without
// the fake's lock held, so it may use the desktop calls. False when it still
// fails after a minute, which only ends a test that fails.
bool WaitUntil(const std::function<bool()>& condition);

// --- Dialogs ---------------------------------------------------------------

// The next answer of ChooseFileToOpen: a path, or "" for a cancel. Answers
// are taken in the order queued; with none queued the dialog is cancelled.
void QueueFileChoice(const std::string& path);

struct MessageBoxShown {
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::kError;
  std::int32_t owner = -1;  // the window it was owned by; -1 for none
};

// The titles of the file dialogs and the message boxes shown so far, oldest
// first.
std::vector<std::string> FileDialogTitles();
std::vector<MessageBoxShown> MessageBoxes();

// Forgets the queued answers and what the dialogs recorded.
void ResetDialogs();

}  // namespace mirelight::platform::fake
