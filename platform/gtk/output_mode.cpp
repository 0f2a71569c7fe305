// The current mode of a Wayland output, read through bindings of our own on
// GDK's connection: GDK keeps the output's mode to itself, and under mutter's
// default layout its monitor geometry is in device pixels, so that geometry
// times scale is twice the screen at scale 2.
#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>

#include "platform/gtk/desktop_internal.h"

namespace mirelight::platform::desktop {

namespace {

// What one output announced of itself.
struct OutputState {
  wl_output* output = nullptr;
  std::int32_t x = 0, y = 0;  // in the compositor's layout
  std::string make, model;
  bool quarter_turned = false;
  std::int32_t mode_width = 0, mode_height = 0;  // the current mode; 0 until told
};

void OnGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                std::int32_t, const char* make, const char* model, std::int32_t transform) {
  auto& state = *static_cast<OutputState*>(data);
  state.x = x;
  state.y = y;
  state.make = make != nullptr ? make : "";
  state.model = model != nullptr ? model : "";
  // The odd transforms (90, 270 and their flipped forms) turn the mode upright.
  state.quarter_turned = (transform & 1) != 0;
}

void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
            std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto& state = *static_cast<OutputState*>(data);
  state.mode_width = width;
  state.mode_height = height;
}

void OnDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, std::int32_t) {}
void OnText(void*, wl_output*, const char*) {}  // name and description, never bound

constexpr wl_output_listener kOutputListener = {.geometry = OnGeometry,
                                                .mode = OnMode,
                                                .done = OnDone,
                                                .scale = OnScale,
                                                .name = OnText,
                                                .description = OnText};

// Version 3 is the first that lets a client release its binding; nothing
// after it is read.
constexpr std::uint32_t kOutputVersion = 3;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) != 0) return;
  auto& outputs = *static_cast<std::list<OutputState>*>(data);
  OutputState& state = outputs.emplace_back();
  const std::uint32_t bound = std::min(version, kOutputVersion);
  state.output =
      static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, bound));
  wl_output_add_listener(state.output, &kOutputListener, &state);
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {.global = OnGlobal,
                                                    .global_remove = OnGlobalRemove};

// A private event queue with a registry on it, so that reading the outputs
// dispatches nothing of GDK's.
class OwnRegistry {
 public:
  explicit OwnRegistry(wl_display* display)
      : display_(display), queue_(wl_display_create_queue(display)) {
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry_, &kRegistryListener, &outputs_);
  }
  ~OwnRegistry() {
    for (OutputState& state : outputs_) {
      if (wl_output_get_version(state.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(state.output);
      } else {
        wl_output_destroy(state.output);
      }
    }
    wl_registry_destroy(registry_);
    wl_event_queue_destroy(queue_);
  }
  OwnRegistry(const OwnRegistry&) = delete;
  OwnRegistry& operator=(const OwnRegistry&) = delete;

  // The outputs with what they told: the first round trip announces them,
  // the second brings their geometry and modes. Empty when the connection
  // failed.
  const std::list<OutputState>& Read() {
    if (wl_display_roundtrip_queue(display_, queue_) < 0 ||
        wl_display_roundtrip_queue(display_, queue_) < 0) {
      outputs_.clear();
    }
    return outputs_;
  }

 private:
  wl_display* display_;
  wl_event_queue* queue_;
  wl_registry* registry_ = nullptr;
  std::list<OutputState> outputs_;  // stable addresses: each is its listener's data
};

// GDK keeps of an output what its geometry event said: the position (or
// xdg-output's logical one, which is the same place), make and model.
bool ShowsMonitor(const OutputState& state, GdkMonitor* monitor) {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  const char* make = gdk_monitor_get_manufacturer(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return state.x == geometry.x && state.y == geometry.y &&
         state.make == (make != nullptr ? make : "") &&
         state.model == (model != nullptr ? model : "");
}

}  // namespace

std::optional<OutputMode> CurrentModeOf(GdkMonitor* monitor) {
  GdkDisplay* display = gdk_monitor_get_display(monitor);
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return std::nullopt;
  OwnRegistry registry(gdk_wayland_display_get_wl_display(display));
  std::optional<OutputMode> mode;
  for (const OutputState& state : registry.Read()) {
    if (state.mode_width <= 0 || state.mode_height <= 0 || !ShowsMonitor(state, monitor)) continue;
    const OutputMode found{state.mode_width, state.mode_height, state.quarter_turned};
    // Outputs alike in place, make and model (a mirrored pair) that differ
    // in mode leave it unknown.
    if (mode && *mode != found) return std::nullopt;
    mode = found;
  }
  return mode;
}

}  // namespace mirelight::platform::desktop
