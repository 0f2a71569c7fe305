// The desktop layer: numbered windows with numbered controls, per-thread
// events, the file dialog and message boxes.
//
// Threads: every call may be made from any thread once StartDesktop has
// succeeded. A window belongs to the thread that opened it: its events go to
// that thread's queue, and only that thread's WaitEvent and PollEvent see
// them.
// - Where the toolkit is single-threaded (GTK), it runs on a UI thread of the
//   layer's own; each call is carried out there while the caller waits (only
//   SetProgressPosition returns without waiting).
// - On Win32 this is the system's own model: a window's messages go to the
//   queue of the thread that opened it, and that thread takes them (painting,
//   moving, close requests) while it waits in WaitEvent, PollEvent or a
//   dialog, so an owner calls one of them regularly while its windows are
//   open. The layer's own calls never wait for another thread, but a dialog
//   owned by another thread's window opens only once that thread takes its
//   messages (the system disables the owner through them). Controls are
//   created by the window's owner only (from another thread the call
//   fails); a window that another thread removes leaves the table at once
//   and the screen when its owner next takes its messages; a thread's
//   windows end with the thread.
// Before StartDesktop (or after StopDesktop) every call fails as documented:
// false, 0, an empty text or an event of kind kNone.
//
// Units: a window's client size and the geometry of its controls are in the
// units its settings name. Screen pixels are the display's device pixels.
// Toolkit units look alike at every scale: on GTK the display's scale factor
// many screen pixels each (screen pixels are rounded up to whole toolkit
// units on a display whose scale factor is above 1); on Win32 1/96 inch each
// at the display's logical resolution (one screen pixel at 96 dpi). The
// image control draws one image pixel on one screen pixel in either.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bitmap.h"

namespace mirelight::platform {

// Starts the layer once per process and reads the primary display's size
// and resolution. On GTK it keeps the toolkit's settings in memory, turns off
// its recent-files list and opens the display; on Win32 it puts the calling
// thread into a single-threaded COM apartment (for the file dialog and the
// picture reader) and registers the common controls. Returns false when no
// display can be opened; true again on a later call while it runs. Call it
// from the main thread before any other thread exists. StopDesktop must not
// be called while a dialog is open.
bool StartDesktop();

// Closes every window (and, on GTK, ends the UI thread). Call it from the
// thread that started the layer. The layer cannot be started again
// afterwards.
void StopDesktop();

// --- Windows ---------------------------------------------------------------

enum class Units : std::int32_t { kScreenPixels, kToolkit };

struct WindowSettings {
  Units units = Units::kScreenPixels;  // of the client size and of every control's geometry
  std::int32_t client_width = 0;       // client area; 0 gives the smallest the toolkit allows
  std::int32_t client_height = 0;
  const char* title = "";  // UTF-8
  bool visible = true;     // shown at once, or created hidden (see PresentWindow)
  bool close_box = true;   // a title bar with close box; false: title bar only
};

// Opens window `number` (closing what held the number before) for the
// calling thread: a fixed-size window, not resizable, with the client size and
// title of `settings`, its outer frame centred on the primary display.
// Returns false when the layer is not running or the window cannot be made.
bool OpenWindow(std::int32_t number, const WindowSettings& settings);

// Shows a hidden window in its normal state and brings it to the front.
void PresentWindow(std::int32_t number);

// Removes the window with all its controls and drops its queued events.
// Nothing happens for a number that holds no window.
void RemoveWindow(std::int32_t number);

// Removes every window of the layer.
void RemoveAllWindows();

// Queries: false, 0 or "" for a number that holds no window.
bool WindowExists(std::int32_t number);
bool WindowIsVisible(std::int32_t number);  // shown (by the layer), not yet hidden or closed
// The window system's id of the window (on X11 its client window's id, on
// Win32 its window handle; 0 when there is none), for tools that look at
// windows from outside.
std::uint64_t WindowSystemId(std::int32_t number);

// --- Controls --------------------------------------------------------------
// Controls are numbered within their window; creating a control under a
// number the window already uses replaces it. All return false when the
// window does not exist. Geometry is in client coordinates.

// A horizontal progress bar that fills its whole height, with the range
// minimum..maximum (maximum > minimum) and its position at minimum.
bool CreateProgressBar(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t minimum,
                       std::int32_t maximum);

// Moves the bar to `position`, clamped to its range. Cheap enough to call in
// a tight loop: it returns at once, and the thread that draws the bar (the
// UI thread on GTK, the window's owner on Win32) is asked for one update
// only when the value changed and no earlier update is still waiting (the
// update then shows the latest value).
void SetProgressPosition(std::int32_t window, std::int32_t control, std::int32_t position);

// A text label; `text` (UTF-8; invalid bytes are shown as replacement
// characters) is centred in the label's box and ellipsized when too long.
// When a line of the text is taller than the box (large text), the box grows
// upward with its bottom edge kept, at most to the client area's top, so the
// text is not cut and does not run over what lies below the box.
bool CreateTextLabel(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, const char* text);

// An image control showing a copy of `bitmap` (null: no picture) at its top
// left, one screen pixel per image pixel, with red, green and blue of each
// pixel and the top byte ignored. The copy is taken now, so the image may be
// freed or changed while the control is shown.
bool CreateImageControl(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, ImageHandle bitmap);

// Queries for checks: whether the window holds a control under the number,
// the position of a progress bar, the text of a label ("" for any other
// control or none).
bool ControlExists(std::int32_t window, std::int32_t control);
std::int32_t ProgressPosition(std::int32_t window, std::int32_t control);
std::string LabelText(std::int32_t window, std::int32_t control);

// --- Events ----------------------------------------------------------------
// The toolkit handles painting, moving and the like by itself (on Win32 while
// the owner thread takes its messages); the only events handed to the owner
// thread are the ones the program decides on.

enum class EventKind : std::int32_t {
  kNone = 0,
  // The user (close box, Alt+F4, the system menu), the window manager or
  // another program asked to close the window. The window stays open until
  // its owner closes it.
  kCloseWindow = 1,
};

struct Event {
  EventKind kind = EventKind::kNone;
  std::int32_t window = 0;
};

// Waits without a time limit for the calling thread's next event. Returns an
// event of kind kNone at once when the calling thread owns no window, and as
// soon as its last window is closed, so a wait never outlives its windows.
Event WaitEvent();

// Takes the calling thread's next pending event without waiting for one to
// come. When none is pending it yields the processor for about a millisecond
// (taking an event that arrives meanwhile) before it answers kNone, so a loop
// around it does not keep a core busy.
Event PollEvent();

// --- Dialogs ---------------------------------------------------------------
// Both are modal and owned by the program's foreground window: its active
// window, otherwise the window it showed last that is still visible,
// otherwise none.

// Lets the user pick a file to open: no filter, the process's current
// directory unchanged, the name entry open for typing. On GTK the dialog
// opens in the folder of the file it returned last in this process (kept in
// memory only), the first one where the toolkit chooses; on Win32 the
// system's dialog chooses the folder (it remembers the last one itself).
// The typed name of a file that does not exist is accepted when its folder
// exists. The dialog answers as soon as the user confirms a file (Return, a
// double click, Open), without checking that it exists. Returns the full
// path (on GTK in the file system's encoding, on Win32 in UTF-8), of any
// length the system's file calls take (on Win32 up to 32767 UTF-16 units),
// or "" when the user cancels or the dialog fails.
std::string ChooseFileToOpen(const char* title);

enum class MessageIcon : std::int32_t { kError, kInformation };

// Shows `text` with an OK button and a visible error or information icon,
// and returns when the user has closed the box.
void ShowMessageBox(const char* title, const char* text, MessageIcon icon);

}  // namespace mirelight::platform
