// Looking at X11 windows from outside, as a user's tools see them: xwininfo,
// xprop, wmctrl and ImageMagick's import, run through the shell. For tests
// that run under scripts/lib/with-display.sh.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/wait_for.h"

namespace mirelight::testing {

// Runs a shell command and returns what it wrote to standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[4096];
  std::size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  pclose(pipe);
  return output;
}

inline std::string HexId(std::uint64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

// The number after `key` in `text`, or `fallback`.
inline long NumberAfter(const std::string& text, const std::string& key, long fallback = -1) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return fallback;
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

struct XWindowState {
  long x = -1, y = -1;  // client area, root coordinates
  long width = -1, height = -1;
  bool viewable = false;
  // _NET_FRAME_EXTENTS: left, right, top, bottom; -1 until the manager set them.
  long frame_left = -1, frame_right = -1, frame_top = -1, frame_bottom = -1;
  std::string allowed_actions;  // _NET_WM_ALLOWED_ACTIONS as xprop prints it
};

inline XWindowState QueryXWindow(std::uint64_t id) {
  XWindowState state;
  const std::string info = CommandOutput("xwininfo -id " + HexId(id) + " 2>/dev/null");
  state.x = NumberAfter(info, "Absolute upper-left X:");
  state.y = NumberAfter(info, "Absolute upper-left Y:");
  state.width = NumberAfter(info, "Width:");
  state.height = NumberAfter(info, "Height:");
  state.viewable = info.find("Map State: IsViewable") != std::string::npos;
  const std::string extents =
      CommandOutput("xprop -id " + HexId(id) + " _NET_FRAME_EXTENTS 2>/dev/null");
  const std::size_t equals = extents.find(" = ");
  if (equals != std::string::npos) {
    long values[4];
    if (std::sscanf(extents.c_str() + equals, " = %ld, %ld, %ld, %ld", &values[0], &values[1],
                    &values[2], &values[3]) == 4) {
      state.frame_left = values[0];
      state.frame_right = values[1];
      state.frame_top = values[2];
      state.frame_bottom = values[3];
    }
  }
  state.allowed_actions =
      CommandOutput("xprop -id " + HexId(id) + " _NET_WM_ALLOWED_ACTIONS 2>/dev/null");
  return state;
}

// Waits until the window manager shows the window with its frame.
inline XWindowState WaitUntilManaged(std::uint64_t id) {
  XWindowState state;
  WaitFor([&] {
    state = QueryXWindow(id);
    return state.viewable && state.frame_top >= 0;
  });
  return state;
}

// A real close request, as the close box or Alt+F4 make it: the window
// manager is asked to close the window.
inline void RequestClose(std::uint64_t id) {
  CommandOutput("wmctrl -i -c " + HexId(id) + " 2>/dev/null");
}

// The window's pixels, as 0x00RRGGBB words, row by row (empty on failure).
inline std::vector<std::uint32_t> CaptureWindow(std::uint64_t id, long width, long height) {
  const std::string raw =
      CommandOutput("import -window " + HexId(id) + " -depth 8 rgb:- 2>/dev/null");
  std::vector<std::uint32_t> pixels;
  if (static_cast<long>(raw.size()) != width * height * 3) return pixels;
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + i * 3;
    pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  return pixels;
}

}  // namespace mirelight::testing
