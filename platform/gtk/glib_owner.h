// Owners of what GLib and the toolkit hand out: each frees its object with
// the library's own call on scope exit.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace mirelight::platform::desktop {

// Frees with `release`, the library's free or unref call for the type.
template <auto release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* object) const noexcept {
    release(object);
  }
};

template <typename T, auto release>
using Owner = std::unique_ptr<T, ReleaseWith<release>>;

// A string from GLib's allocator (g_strdup_printf, g_utf8_make_valid, ...).
using GlibString = Owner<gchar, g_free>;

// One reference to a GObject (a new object, or one taken with g_object_ref).
template <typename T>
using ObjectRef = Owner<T, g_object_unref>;

using SettingsSchemaRef = Owner<GSettingsSchema, g_settings_schema_unref>;
using MainLoopRef = Owner<GMainLoop, g_main_loop_unref>;
using SurfaceRef = Owner<cairo_surface_t, cairo_surface_destroy>;

// `text` made valid UTF-8, as the toolkit wants its strings; null is "".
inline GlibString ValidUtf8(const char* text) {
  return GlibString(g_utf8_make_valid(text != nullptr ? text : "", -1));
}

// Connects `handler` to `signal` of `instance` with `data`, which the
// connection then owns: it is freed when the handler is disconnected, at the
// latest when the instance is finalised and no emission runs it any more.
template <typename T, typename Deleter>
void ConnectOwning(gpointer instance, const char* signal, GCallback handler,
                   std::unique_ptr<T, Deleter> data) {
  g_signal_connect_data(
      instance, signal, handler, data.release(),
      [](gpointer owned, GClosure*) { Deleter()(static_cast<T*>(owned)); },
      static_cast<GConnectFlags>(0));
}

}  // namespace mirelight::platform::desktop
