// The window table: numbered top-level windows, each owned by the thread
// that opened it. The table lives on the UI thread.
#include <gdk/gdkx.h>

#include <memory>

#include "platform/gtk/desktop_internal.h"
#include "platform/gtk/glib_owner.h"

namespace mirelight::platform::desktop {

namespace {

std::map<std::int32_t, std::unique_ptr<WindowRecord>> windows;  // UI thread only
std::uint64_t show_counter = 0;                                 // UI thread only

// A close request (close box, Alt+F4, the window manager) becomes an event
// for the owner; returning TRUE keeps the window open.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  const std::int32_t number = GPOINTER_TO_INT(data);
  if (const WindowRecord* record = WindowRecordOf(number)) {
    PushEvent(record->owner, Event{EventKind::kCloseWindow, number});
  }
  return TRUE;
}

void RemoveOnUiThread(std::int32_t number) {
  const auto it = windows.find(number);
  if (it == windows.end()) return;
  std::unique_ptr<WindowRecord> record = std::move(it->second);
  windows.erase(it);
  gtk_widget_destroy(record->window);
  ForgetProgressBars(number);
  RemoveWindowOwner(record->owner, number);
}

// Centres the window on the primary display and sets its frame's buttons
// and menu entries.
void CentreAndFrameOnX11(GtkWindow* window, std::int32_t width, std::int32_t height,
                         bool close_box) {
  // With centre gravity the window manager keeps the middle of the client
  // area where it was asked to be and grows the frame evenly around it, so
  // the outer frame ends up centred, not the client area.
  const DisplayInfo& display = PrimaryDisplay();
  if (display.figures.known) {
    gtk_window_set_gravity(window, GDK_GRAVITY_CENTER);
    gtk_window_move(window, display.geometry.x + (display.geometry.width - width) / 2,
                    display.geometry.y + (display.geometry.height - height) / 2);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }

  // The frame follows the window's functions and decorations, which can only
  // be set on the realized window.
  gtk_widget_realize(GTK_WIDGET(window));
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) {
    int functions = GDK_FUNC_MOVE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
    if (close_box) {
      functions |= GDK_FUNC_CLOSE;
      decorations |= GDK_DECOR_MENU;
    }
    gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
    gdk_window_set_decorations(gdk_window, static_cast<GdkWMDecoration>(decorations));
  }
}

void ShowOnUiThread(WindowRecord& record) {
  gtk_widget_show(record.window);
  gtk_window_present(GTK_WINDOW(record.window));
  record.shown_order = ++show_counter;
}

bool CreateWindowOnUiThread(std::int32_t number, const WindowSettings& settings,
                            std::thread::id owner) {
  RemoveOnUiThread(number);

  auto record = std::make_unique<WindowRecord>();
  record->number = number;
  record->owner = owner;
  record->units = settings.units;
  record->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (record->window == nullptr) return false;
  GtkWindow* window = GTK_WINDOW(record->window);

  gtk_window_set_title(window, ValidUtf8(settings.title).get());
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_deletable(window, settings.close_box);

  const std::int32_t width = SizeInToolkitUnits(settings.client_width, settings.units);
  const std::int32_t height = SizeInToolkitUnits(settings.client_height, settings.units);
  record->fixed = gtk_fixed_new();
  gtk_widget_set_size_request(record->fixed, width, height);
  gtk_container_add(GTK_CONTAINER(window), record->fixed);
  gtk_widget_show(record->fixed);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), GINT_TO_POINTER(number));

  // Only an X window manager lets a program place its windows and choose its
  // frame's buttons. A Wayland compositor places every window itself, and
  // there the close box follows "deletable" alone.
  if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(record->window))) {
    CentreAndFrameOnX11(window, width, height, settings.close_box);
  } else {
    // mutter centres a modal window in the work area, where it places others
    // near the top left; it looks the same, and loses only the minimise
    // that the frame on X11 and Windows does not offer either. Other
    // compositors place it as any window. The program shows no window beside
    // it but message boxes, which are modal themselves, so the input it holds
    // to itself takes nothing from the user.
    gtk_window_set_modal(window, TRUE);
  }

  WindowRecord& stored = *record;
  windows[number] = std::move(record);
  AddWindowOwner(owner);
  if (settings.visible) ShowOnUiThread(stored);
  return true;
}

}  // namespace

WindowRecord* WindowRecordOf(std::int32_t number) {
  const auto it = windows.find(number);
  return it == windows.end() ? nullptr : it->second.get();
}

void PutControl(WindowRecord& record, std::int32_t control, GtkWidget* widget, std::int32_t x,
                std::int32_t y, std::int32_t width, std::int32_t height) {
  const auto old = record.controls.find(control);
  if (old != record.controls.end()) {
    gtk_widget_destroy(old->second);
    record.controls.erase(old);
    ForgetProgressBar(record.number, control);
  }
  gtk_widget_set_size_request(widget, SizeInToolkitUnits(width, record.units),
                              SizeInToolkitUnits(height, record.units));
  gtk_fixed_put(GTK_FIXED(record.fixed), widget, PositionInToolkitUnits(x, record.units),
                PositionInToolkitUnits(y, record.units));
  gtk_widget_show(widget);
  record.controls[control] = widget;
}

GtkWindow* DialogOwner() {
  WindowRecord* latest = nullptr;
  for (auto& [number, record] : windows) {
    if (gtk_window_is_active(GTK_WINDOW(record->window))) return GTK_WINDOW(record->window);
    if (gtk_widget_get_visible(record->window) && record->shown_order > 0 &&
        (latest == nullptr || record->shown_order > latest->shown_order)) {
      latest = record.get();
    }
  }
  return latest != nullptr ? GTK_WINDOW(latest->window) : nullptr;
}

void RemoveAllWindowsOnUiThread() {
  while (!windows.empty()) RemoveOnUiThread(windows.begin()->first);
}

}  // namespace mirelight::platform::desktop

namespace mirelight::platform {

using namespace desktop;

bool OpenWindow(std::int32_t number, const WindowSettings& settings) {
  const std::thread::id owner = std::this_thread::get_id();
  bool opened = false;
  RunOnUiThread([&] { opened = CreateWindowOnUiThread(number, settings, owner); });
  return opened;
}

void PresentWindow(std::int32_t number) {
  RunOnUiThread([number] {
    if (WindowRecord* record = WindowRecordOf(number)) ShowOnUiThread(*record);
  });
}

void RemoveWindow(std::int32_t number) {
  RunOnUiThread([number] { RemoveOnUiThread(number); });
}

void RemoveAllWindows() {
  RunOnUiThread(RemoveAllWindowsOnUiThread);
}

bool WindowExists(std::int32_t number) {
  bool exists = false;
  RunOnUiThread([&] { exists = WindowRecordOf(number) != nullptr; });
  return exists;
}

bool WindowIsVisible(std::int32_t number) {
  bool visible = false;
  RunOnUiThread([&] {
    if (const WindowRecord* record = WindowRecordOf(number)) {
      visible = gtk_widget_get_visible(record->window);
    }
  });
  return visible;
}

std::uint64_t WindowSystemId(std::int32_t number) {
  std::uint64_t id = 0;
  RunOnUiThread([&] {
    const WindowRecord* record = WindowRecordOf(number);
    if (record == nullptr) return;
    GdkWindow* gdk_window = gtk_widget_get_window(record->window);
    if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
      id = gdk_x11_window_get_xid(gdk_window);
    }
  });
  return id;
}

}  // namespace mirelight::platform
