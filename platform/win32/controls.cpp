// The controls: the common progress bar, a static text label and a static
// image control. They are created on the window's own thread, as children
// of the window; other threads only set a bar's position and ask.
#include <windows.h>
// Built on windows.h:
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/desktop_helpers/label_box.h"
#include "platform/win32/desktop_internal.h"
#include "platform/win32/unicode.h"

namespace mirelight::platform::win32 {

namespace {

// The window's handle and units when it exists and belongs to the calling
// thread; controls are made by the owner only.
bool OwnWindow(std::int32_t window, HWND* handle, Units* units) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(window);
  if (it == table.windows.end() || it->second.owner != GetCurrentThreadId()) return false;
  *handle = it->second.handle;
  *units = it->second.units;
  return true;
}

// Creates a child control of `parent` at a place given in `units`.
HWND CreateChild(HWND parent, Units units, const wchar_t* window_class, const wchar_t* text,
                 DWORD style, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) {
  return CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, PixelsOf(x, units),
                         PixelsOf(y, units), std::max(0, PixelsOf(width, units)),
                         std::max(0, PixelsOf(height, units)), parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Puts `control` into the table under its number, replacing (and
// destroying) an older control. False, with the new control destroyed,
// when the window went meanwhile.
bool PutControl(std::int32_t window, HWND parent, std::int32_t number, ControlRecord control) {
  ControlRecord old;
  bool stored = false;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.windows.find(window);
    if (it != table.windows.end() && it->second.handle == parent) {
      auto& controls = it->second.controls;
      const auto previous = controls.find(number);
      if (previous != controls.end()) old = std::move(previous->second);
      controls[number] = std::move(control);
      stored = true;
    } else {
      old = std::move(control);
    }
  }
  // The old control goes before its bitmap.
  if (old.handle != nullptr) DestroyWindow(old.handle);
  return stored;
}

// Raises the top edge of a label whose line is taller than its box,
// keeping the bottom edge, as far as the client area's top.
void GrowUpwardToFit(HWND label, const std::wstring& text) {
  RECT box{};
  GetWindowRect(label, &box);
  MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&box), 2);
  SIZE line{};
  const HDC dc = GetDC(label);
  if (dc == nullptr) return;
  const HGDIOBJ old_font =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  const wchar_t* sample = text.empty() ? L"Ag" : text.c_str();
  GetTextExtentPoint32W(dc, sample, static_cast<int>(text.empty() ? 2 : text.size()), &line);
  SelectObject(dc, old_font);
  ReleaseDC(label, dc);
  const std::optional<std::int32_t> top = LabelTopToFit(box.top, box.bottom, line.cy);
  if (!top) return;
  MoveWindow(label, box.left, *top, box.right - box.left, box.bottom - *top, TRUE);
}

// A 24-bit top-down section of the control's box, width x height pixels,
// holding the bitmap's colours (top bytes ignored) at its top left and black
// elsewhere: the control shows it as it is, whatever the system does with a
// picture of another size than its box. Empty when there is no picture or
// no memory.
GdiObject PictureOf(const Bitmap* bitmap, std::int32_t width, std::int32_t height) {
  if (bitmap == nullptr || bitmap->bits == nullptr ||
      !ImageSizeAllowed(bitmap->width, bitmap->height) || !ImageSizeAllowed(width, height)) {
    return GdiObject();
  }
  const std::int64_t count = std::int64_t{bitmap->width} * bitmap->height;
  // The pixel words first (below 2^31 bytes for an allowed size).
  const std::unique_ptr<Pixel[], FreeDeleter> pixels(
      static_cast<Pixel*>(std::malloc(static_cast<std::size_t>(count) * sizeof(Pixel))));
  if (pixels == nullptr) return GdiObject();
  ReadBitmapPixels(*bitmap, pixels.get(), count);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (section.get() == nullptr || bits == nullptr) return GdiObject();
  const std::int64_t stride = BitmapStride(width, 24);
  std::memset(bits, 0, static_cast<std::size_t>(stride * height));
  const std::int32_t shown_width = std::min(width, bitmap->width);
  const std::int32_t shown_height = std::min(height, bitmap->height);
  for (std::int32_t y = 0; y < shown_height; ++y) {
    const Pixel* in = pixels.get() + std::int64_t{y} * bitmap->width;
    auto* out = static_cast<std::uint8_t*>(bits) + y * stride;
    for (std::int32_t x = 0; x < shown_width; ++x, out += 3) {
      out[0] = static_cast<std::uint8_t>(in[x]);
      out[1] = static_cast<std::uint8_t>(in[x] >> 8);
      out[2] = static_cast<std::uint8_t>(in[x] >> 16);
    }
  }
  GdiFlush();
  return section;
}

}  // namespace

}  // namespace mirelight::platform::win32

namespace mirelight::platform {

using namespace win32;

bool CreateProgressBar(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t minimum,
                       std::int32_t maximum) {
  HWND parent = nullptr;
  Units units{};
  if (maximum <= minimum || !OwnWindow(window, &parent, &units)) return false;
  // PBS_SMOOTH: a continuous bar where the classic look would draw blocks.
  const HWND bar =
      CreateChild(parent, units, PROGRESS_CLASSW, L"", PBS_SMOOTH, x, y, width, height);
  if (bar == nullptr) return false;
  SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(minimum), 0);
  ControlRecord record;
  record.kind = ControlKind::kProgressBar;
  record.handle = bar;
  record.minimum = minimum;
  record.maximum = maximum;
  record.position = minimum;
  return PutControl(window, parent, control, std::move(record));
}

void SetProgressPosition(std::int32_t window, std::int32_t control, std::int32_t position) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(window);
  if (it == table.windows.end()) return;
  const auto bar = it->second.controls.find(control);
  if (bar == it->second.controls.end() || bar->second.kind != ControlKind::kProgressBar) return;
  ControlRecord& state = bar->second;
  position = std::clamp(position, state.minimum, state.maximum);
  if (position == state.position) return;
  state.position = position;
  if (state.update_pending) return;  // the posted update will show the new value
  // Posting never waits; the owner shows the latest value when it takes
  // its messages.
  state.update_pending =
      PostMessageW(it->second.handle, kShowProgressMessage, static_cast<WPARAM>(control), 0) != 0;
}

std::int32_t ProgressPosition(std::int32_t window, std::int32_t control) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(window);
  if (it == table.windows.end()) return 0;
  const auto bar = it->second.controls.find(control);
  return bar == it->second.controls.end() || bar->second.kind != ControlKind::kProgressBar
             ? 0
             : bar->second.position;
}

bool CreateTextLabel(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, const char* text) {
  HWND parent = nullptr;
  Units units{};
  if (!OwnWindow(window, &parent, &units)) return false;
  const std::wstring wide = WideFromUtf8(text);
  // One line, centred both ways, an ellipsis when too long, '&' shown as is.
  const HWND label =
      CreateChild(parent, units, L"STATIC", wide.c_str(),
                  SS_CENTER | SS_CENTERIMAGE | SS_ENDELLIPSIS | SS_NOPREFIX, x, y, width, height);
  if (label == nullptr) return false;
  if (const HGDIOBJ font = Desktop().font.get()) {
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  GrowUpwardToFit(label, wide);
  ControlRecord record;
  record.kind = ControlKind::kTextLabel;
  record.handle = label;
  record.text = Utf8FromWide(wide);
  return PutControl(window, parent, control, std::move(record));
}

bool CreateImageControl(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, ImageHandle bitmap) {
  HWND parent = nullptr;
  Units units{};
  if (!OwnWindow(window, &parent, &units)) return false;
  GdiObject picture = PictureOf(bitmap, PixelsOf(width, units), PixelsOf(height, units));
  const HWND image = CreateChild(parent, units, L"STATIC", nullptr, SS_BITMAP, x, y, width, height);
  if (image == nullptr) return false;
  SetWindowLongPtrW(image, GWLP_USERDATA, kImageControlMark);
  if (picture.get() != nullptr) {
    SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.get()));
  }
  ControlRecord record;
  record.kind = ControlKind::kImage;
  record.handle = image;
  record.picture = std::move(picture);
  return PutControl(window, parent, control, std::move(record));
}

bool ControlExists(std::int32_t window, std::int32_t control) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(window);
  return it != table.windows.end() && it->second.controls.contains(control);
}

std::string LabelText(std::int32_t window, std::int32_t control) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(window);
  if (it == table.windows.end()) return "";
  const auto label = it->second.controls.find(control);
  return label == it->second.controls.end() || label->second.kind != ControlKind::kTextLabel
             ? ""
             : label->second.text;
}

}  // namespace mirelight::platform
