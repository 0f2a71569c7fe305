// The controls: progress bar, text label and image control.
#include <cairo.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/desktop_helpers/label_box.h"
#include "platform/gtk/desktop_internal.h"
#include "platform/gtk/glib_owner.h"

namespace mirelight::platform::desktop {

namespace {

// What callers know of a progress bar, so that setting it costs no round trip
// to the UI thread. Guarded by progress_mutex.
struct ProgressState {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t position = 0;
  bool update_pending = false;  // an update task is queued and not yet run
};

std::mutex progress_mutex;
std::map<std::pair<std::int32_t, std::int32_t>, ProgressState> progress_bars;

double Fraction(const ProgressState& state) {
  return static_cast<double>(state.position - state.minimum) /
         static_cast<double>(static_cast<std::int64_t>(state.maximum) - state.minimum);
}

void UpdateProgressBar(std::int32_t window, std::int32_t control) {
  double fraction = 0;
  {
    std::lock_guard lock(progress_mutex);
    const auto it = progress_bars.find({window, control});
    if (it == progress_bars.end()) return;
    it->second.update_pending = false;
    fraction = Fraction(it->second);
  }
  const WindowRecord* record = WindowRecordOf(window);
  if (record == nullptr) return;
  const auto widget = record->controls.find(control);
  if (widget != record->controls.end() && GTK_IS_PROGRESS_BAR(widget->second)) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget->second), fraction);
  }
}

// The theme draws a thin strip in the middle of the bar's box; let the
// trough and the filled part take the whole height instead. The rules must
// reach the bar's inner nodes, so they are added for the screen, once per
// height, and match only bars carrying that height's style class.
void FillHeight(GtkWidget* bar, std::int32_t height_units) {
  static std::set<int> styled_heights;              // UI thread only
  const int inner = std::max(1, height_units - 2);  // within the trough's border
  const GlibString class_name(g_strdup_printf("mirelight-bar-%d", inner));
  if (styled_heights.insert(inner).second) {
    const GlibString css(g_strdup_printf(
        "progressbar.%s trough { min-height: %dpx; } progressbar.%s progress { min-height: %dpx; }",
        class_name.get(), inner, class_name.get(), inner));
    const ObjectRef<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.get(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), class_name.get());
}

// Raises the top edge of a label whose line is taller than its box, keeping
// the bottom edge, as far as the client area's top.
void GrowUpwardToFit(const WindowRecord& record, GtkWidget* label) {
  int needed = 0;
  gtk_widget_get_preferred_height(label, &needed, nullptr);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_widget_get_size_request(label, &width, &height);
  gtk_container_child_get(GTK_CONTAINER(record.fixed), label, "x", &x, "y", &y, nullptr);
  const int bottom = y + height;
  const std::optional<std::int32_t> top = LabelTopToFit(y, bottom, needed);
  if (!top) return;
  gtk_widget_set_size_request(label, width, bottom - *top);
  gtk_fixed_move(GTK_FIXED(record.fixed), label, x, *top);
}

// How far the control's own box lies from its allocation's edge, in whole
// screen pixels: 0 where the control got the size it asked for.
int CentringOffset(int allocated, int requested, int scale) {
  return std::max(0, allocated - requested) * scale / 2;
}

gboolean DrawImage(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* surface = static_cast<cairo_surface_t*>(data);
  // One image pixel on one screen pixel, whatever the scale factor.
  const int scale = gtk_widget_get_scale_factor(widget);
  cairo_surface_set_device_scale(surface, scale, scale);
  // Where whole toolkit units make the control a pixel larger than the
  // picture, or the desktop made the window wider than the picture (see
  // FillClientArea), the rest is black, not the theme's background.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  int width = 0, height = 0;
  gtk_widget_get_size_request(widget, &width, &height);
  const int x = CentringOffset(gtk_widget_get_allocated_width(widget), width, scale);
  const int y = CentringOffset(gtk_widget_get_allocated_height(widget), height, scale);
  cairo_set_source_surface(cr, surface, static_cast<double>(x) / scale,
                           static_cast<double>(y) / scale);
  cairo_paint(cr);
  return FALSE;
}

// A desktop may give a window a larger client area than it asked for: GTK's
// own title bar on GNOME is never narrower than its title and close button.
// An image control that covers the whole layout then takes the whole client
// area, and DrawImage centres the picture in it on black.
void FillClientArea(GtkWidget*, GdkRectangle* client_area, gpointer area) {
  GtkAllocation own;
  gtk_widget_get_allocation(GTK_WIDGET(area), &own);
  if (own.width < client_area->width || own.height < client_area->height) {
    gtk_widget_size_allocate(GTK_WIDGET(area), client_area);
  }
}

// Whether a control at (x, y) of the given size in toolkit units covers the
// window's whole layout.
bool CoversLayout(const WindowRecord& record, std::int32_t x, std::int32_t y, int width,
                  int height) {
  int layout_width = 0, layout_height = 0;
  gtk_widget_get_size_request(record.fixed, &layout_width, &layout_height);
  return x == 0 && y == 0 && width >= layout_width && height >= layout_height;
}

// A copy of the bitmap as a surface of 32-bit words whose top byte the
// drawing ignores; null when there is no picture or no memory.
SurfaceRef MakeSurface(const Bitmap* bitmap) {
  if (bitmap == nullptr || bitmap->width < 1 || bitmap->height < 1 || bitmap->bits == nullptr) {
    return nullptr;
  }
  SurfaceRef surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Rows of RGB24 are width words with no padding, the layout of a pixel
  // buffer, so the bitmap is converted straight into the surface.
  if (cairo_image_surface_get_stride(surface.get()) != bitmap->width * 4) return nullptr;
  ReadBitmapPixels(*bitmap, reinterpret_cast<Pixel*>(data),
                   static_cast<std::int64_t>(bitmap->width) * bitmap->height);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

void ForgetProgressBars(std::int32_t window) {
  std::lock_guard lock(progress_mutex);
  std::erase_if(progress_bars, [window](const auto& entry) { return entry.first.first == window; });
}

void ForgetProgressBar(std::int32_t window, std::int32_t control) {
  std::lock_guard lock(progress_mutex);
  progress_bars.erase({window, control});
}

}  // namespace mirelight::platform::desktop

namespace mirelight::platform {

using namespace desktop;

bool CreateProgressBar(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t minimum,
                       std::int32_t maximum) {
  if (maximum <= minimum) return false;
  bool created = false;
  RunOnUiThread([&] {
    WindowRecord* record = WindowRecordOf(window);
    if (record == nullptr) return;
    GtkWidget* bar = gtk_progress_bar_new();
    FillHeight(bar, SizeInToolkitUnits(height, record->units));
    PutControl(*record, control, bar, x, y, width, height);
    std::lock_guard lock(progress_mutex);
    progress_bars[{window, control}] = ProgressState{minimum, maximum, minimum, false};
    created = true;
  });
  return created;
}

void SetProgressPosition(std::int32_t window, std::int32_t control, std::int32_t position) {
  std::lock_guard lock(progress_mutex);
  const auto it = progress_bars.find({window, control});
  if (it == progress_bars.end()) return;
  ProgressState& state = it->second;
  position = std::clamp(position, state.minimum, state.maximum);
  if (position == state.position) return;
  state.position = position;
  if (state.update_pending) return;  // the queued update will show the new value
  state.update_pending = PostToUiThread([window, control] { UpdateProgressBar(window, control); });
}

std::int32_t ProgressPosition(std::int32_t window, std::int32_t control) {
  std::lock_guard lock(progress_mutex);
  const auto it = progress_bars.find({window, control});
  return it == progress_bars.end() ? 0 : it->second.position;
}

bool CreateTextLabel(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, const char* text) {
  bool created = false;
  RunOnUiThread([&] {
    WindowRecord* record = WindowRecordOf(window);
    if (record == nullptr) return;
    GtkWidget* label = gtk_label_new(ValidUtf8(text).get());
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_xalign(GTK_LABEL(label), 0.5f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    PutControl(*record, control, label, x, y, width, height);
    GrowUpwardToFit(*record, label);
    created = true;
  });
  return created;
}

bool CreateImageControl(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, ImageHandle bitmap) {
  // The bitmap is read here, on the caller's thread, which is the thread
  // that may use the image store.
  SurfaceRef surface = MakeSurface(bitmap);
  bool created = false;
  RunOnUiThread([&] {
    WindowRecord* record = WindowRecordOf(window);
    if (record == nullptr) return;
    GtkWidget* area = gtk_drawing_area_new();
    if (surface != nullptr) ConnectOwning(area, "draw", G_CALLBACK(DrawImage), std::move(surface));
    PutControl(*record, control, area, x, y, width, height);
    int units_width = 0, units_height = 0;
    gtk_widget_get_size_request(area, &units_width, &units_height);
    if (CoversLayout(*record, x, y, units_width, units_height)) {
      // Disconnected when the control goes.
      g_signal_connect_object(record->fixed, "size-allocate", G_CALLBACK(FillClientArea), area,
                              G_CONNECT_AFTER);
    }
    created = true;
  });
  return created;
}

bool ControlExists(std::int32_t window, std::int32_t control) {
  bool exists = false;
  RunOnUiThread([&] {
    const WindowRecord* record = WindowRecordOf(window);
    exists = record != nullptr && record->controls.contains(control);
  });
  return exists;
}

std::string LabelText(std::int32_t window, std::int32_t control) {
  std::string text;
  RunOnUiThread([&] {
    const WindowRecord* record = WindowRecordOf(window);
    if (record == nullptr) return;
    const auto it = record->controls.find(control);
    if (it != record->controls.end() && GTK_IS_LABEL(it->second)) {
      text = gtk_label_get_text(GTK_LABEL(it->second));
    }
  });
  return text;
}

}  // namespace mirelight::platform
