// Shared inside the desktop layer only: the window table, its lock and the
// event queues. A window and its controls belong to the thread that opened
// the window (the system delivers their messages to that thread's queue);
// the table says which thread that is, so that any thread can answer the
// queries, while only the owner creates, changes and destroys the windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/desktop_helpers/display_figures.h"
#include "platform/win32/gdi_object.h"

namespace mirelight::platform::win32 {

// Private messages of the layer's windows.
// Posted by another thread's RemoveWindow: the owner destroys the window.
inline constexpr UINT kRemoveWindowMessage = WM_APP + 1;
// Posted by SetProgressPosition: wParam is the bar's control number.
inline constexpr UINT kShowProgressMessage = WM_APP + 2;

// Marks an image control (its GWLP_USERDATA), whose background is black.
inline constexpr LONG_PTR kImageControlMark = 0x4D49;

enum class ControlKind { kProgressBar, kTextLabel, kImage };

struct ControlRecord {
  ControlKind kind = ControlKind::kTextLabel;
  HWND handle = nullptr;
  std::string text;  // label: its text as shown (UTF-8)
  // Progress bar: what callers know of it, so that setting it costs no
  // round trip to the owner thread.
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t position = 0;
  bool update_pending = false;  // an update message is posted and not yet handled
  GdiObject picture;            // image: the bitmap the control shows
};

struct WindowRecord {
  HWND handle = nullptr;
  DWORD owner = 0;  // thread id
  Units units = Units::kScreenPixels;
  std::map<std::int32_t, ControlRecord> controls;
  std::uint64_t shown_order = 0;  // when the layer last showed it; 0 never
};

struct QueuedEvent {
  DWORD owner = 0;
  Event event;
};

// Everything below is guarded by table_mutex. Never hold it across a call
// that may send a message (creating, showing, destroying windows): the
// window procedure takes it too.
struct WindowTable {
  std::mutex mutex;
  std::map<std::int32_t, WindowRecord> windows;
  // Windows of other threads taken out of the table, kept until their owner
  // has destroyed them (their controls still show the bitmaps).
  std::vector<WindowRecord> retired;
  std::deque<QueuedEvent> events;
  std::uint64_t show_counter = 0;
};
WindowTable& Table();

// The number of the table's window `handle`, or -1 (caller holds the lock).
std::int32_t NumberOfLocked(HWND handle);

// What the layer read when it started.
struct DesktopInfo {
  DisplayFigures display;  // the primary display; known once the layer ran
  GdiObject font;          // the system's message font, for labels
};
const DesktopInfo& Desktop();
bool Running();

// A length in `units` as device pixels: toolkit units are 1/96 inch at the
// primary display's logical resolution.
std::int32_t PixelsOf(std::int32_t value, Units units);

// The window dialogs are made modal for, or null.
HWND DialogOwner();

// Takes the calling thread's messages that are waiting, sent ones included.
void PumpMessages();

}  // namespace mirelight::platform::win32
