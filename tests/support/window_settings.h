// Window settings for the desktop tests: a client size, visibility and close
// box, in screen pixels.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace mirelight::testing {

inline platform::WindowSettings Settings(std::int32_t width, std::int32_t height, bool visible,
                                         bool close_box, const char* title = "Test") {
  platform::WindowSettings settings;
  settings.client_width = width;
  settings.client_height = height;
  settings.title = title;
  settings.visible = visible;
  settings.close_box = close_box;
  return settings;
}

}  // namespace mirelight::testing
