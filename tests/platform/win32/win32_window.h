// Looking at the desktop layer's windows as the system sees them, from the
// test program itself: Wine's windows offer no outside view of their
// contents, so styles, sizes and pixels are read through Win32.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/desktop.h"

namespace mirelight::testing {

inline HWND WindowHandle(std::int32_t number) {
  return reinterpret_cast<HWND>(
      static_cast<std::uintptr_t>(mirelight::platform::WindowSystemId(number)));
}

// Takes the calling thread's messages (through the layer's poll) until
// `done` holds or a minute has passed (a bound that only a failing test
// reaches, even in a slow build on a loaded machine).
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    mirelight::platform::PollEvent();
  }
  return done();
}

// The client area of `window` as 0x00RRGGBB words, top row first, read from
// the screen once the window has painted; empty when it cannot be read.
inline std::vector<std::uint32_t> CaptureClient(HWND window, int width, int height) {
  UpdateWindow(window);
  std::vector<std::uint32_t> pixels;
  const HDC screen = GetDC(window);
  if (screen == nullptr) return pixels;
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory != nullptr && section != nullptr) {
    const HGDIOBJ old = SelectObject(memory, section);
    if (BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
      GdiFlush();
      const auto* words = static_cast<const std::uint32_t*>(bits);
      pixels.assign(words, words + static_cast<std::size_t>(width) * height);
      for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    }
    SelectObject(memory, old);
  }
  if (section != nullptr) DeleteObject(section);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

}  // namespace mirelight::testing
