// The window table: numbered top-level windows, each owned by the thread
// that opened it, and the layer's start and stop.
#include <windows.h>
// Built on windows.h:
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/win32/desktop_internal.h"
#include "platform/win32/unicode.h"

namespace mirelight::platform::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"Mirelight";
// The program's icon in its resources (absent from test programs).
constexpr WORD kIconResource = 1;

enum class LayerState { kStopped, kRunning, kEnded };

std::mutex state_mutex;
LayerState state = LayerState::kStopped;  // guarded by state_mutex
std::atomic<bool> running{false};
DesktopInfo desktop;       // written before running becomes true
bool com_started = false;  // StartDesktop's apartment, ended by StopDesktop

DWORD WindowStyle(bool close_box) {
  // A title bar and a fixed border; the system menu brings the close box.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  return close_box ? style | WS_SYSMENU : style;
}

// Destroys a window of the calling thread; what `record` holds (the
// controls' bitmaps) goes after the window.
void DestroyOwn(WindowRecord record) {
  if (record.handle != nullptr) DestroyWindow(record.handle);
}

// Takes window `number` out of the table with its queued events (caller
// holds the lock). False when the number holds no window.
bool ExtractLocked(std::int32_t number, WindowRecord* record) {
  WindowTable& table = Table();
  const auto it = table.windows.find(number);
  if (it == table.windows.end()) return false;
  *record = std::move(it->second);
  table.windows.erase(it);
  std::erase_if(table.events, [&](const QueuedEvent& queued) {
    return queued.owner == record->owner && queued.event.window == number;
  });
  return true;
}

// Ends a window taken out of the table: at once on its own thread; for
// another thread's window, the owner is asked to destroy it when it next
// takes its messages. The window is gone from the table either way.
void Dispose(WindowRecord record) {
  if (record.owner == GetCurrentThreadId()) {
    DestroyOwn(std::move(record));
    return;
  }
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  // Windows of threads that have ended are gone with their threads.
  std::erase_if(table.retired, [](const WindowRecord& old) { return !IsWindow(old.handle); });
  if (PostMessageW(record.handle, kRemoveWindowMessage, 0, 0)) {
    table.retired.push_back(std::move(record));
  }
}

void Show(HWND handle, bool own) {
  if (own) {
    ShowWindow(handle, SW_SHOWNORMAL);
  } else {
    ShowWindowAsync(handle, SW_SHOWNORMAL);
  }
  SetForegroundWindow(handle);
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const std::int32_t number = NumberOfLocked(handle);
  if (number >= 0) table.windows[number].shown_order = ++table.show_counter;
}

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowTable& table = Table();
  switch (message) {
    case WM_CLOSE: {
      // A close request (close box, Alt+F4, the system menu, another
      // program) becomes an event for the owner; the window stays open.
      std::lock_guard lock(table.mutex);
      const std::int32_t number = NumberOfLocked(handle);
      if (number >= 0) {
        table.events.push_back(
            {table.windows[number].owner, Event{EventKind::kCloseWindow, number}});
      }
      return 0;
    }
    case kRemoveWindowMessage: {
      WindowRecord record;
      {
        std::lock_guard lock(table.mutex);
        const auto it = std::find_if(table.retired.begin(), table.retired.end(),
                                     [&](const WindowRecord& old) { return old.handle == handle; });
        if (it == table.retired.end()) return 0;
        record = std::move(*it);
        table.retired.erase(it);
      }
      DestroyOwn(std::move(record));
      return 0;
    }
    case kShowProgressMessage: {
      HWND bar = nullptr;
      std::int32_t position = 0;
      {
        std::lock_guard lock(table.mutex);
        const std::int32_t number = NumberOfLocked(handle);
        if (number < 0) return 0;
        auto& controls = table.windows[number].controls;
        const auto it = controls.find(static_cast<std::int32_t>(wparam));
        if (it == controls.end() || it->second.kind != ControlKind::kProgressBar) return 0;
        it->second.update_pending = false;
        bar = it->second.handle;
        position = it->second.position;
      }
      SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // The system's least size for a captioned window (some 110 pixels
      // across) would widen a narrow client area. The layer's windows are
      // never resized by the user: their frame around no client area is
      // the least they need.
      const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
      RECT frame{0, 0, 0, 0};
      AdjustWindowRectEx(&frame, style, FALSE, 0);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // An image control larger than its picture shows black around it.
      const auto control = reinterpret_cast<HWND>(lparam);
      if (GetWindowLongPtrW(control, GWLP_USERDATA) == kImageControlMark) {
        return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(handle, message, wparam, lparam);
}

bool RegisterWindowClass() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  window_class.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                     GetSystemMetrics(SM_CYICON), LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void ReadDisplay() {
  DisplayFigures& display = desktop.display;
  display.width = GetSystemMetrics(SM_CXSCREEN);
  display.height = GetSystemMetrics(SM_CYSCREEN);
  const HWND desktop_window = GetDesktopWindow();
  if (const HDC dc = GetDC(desktop_window)) {
    display.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    display.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(desktop_window, dc);
  }
  if (display.dpi_x < 1) display.dpi_x = kNoDisplayDpi;
  if (display.dpi_y < 1) display.dpi_y = kNoDisplayDpi;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    desktop.font = GdiObject(CreateFontIndirectW(&metrics.lfMessageFont));
  }
}

// The outer frame for a client area of width x height pixels, centred on
// the primary display and no larger than it.
RECT CentredFrame(std::int32_t width, std::int32_t height, DWORD style) {
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const DisplayFigures& display = desktop.display;
  const LONG outer_width = std::min<LONG>(frame.right - frame.left, display.width);
  const LONG outer_height = std::min<LONG>(frame.bottom - frame.top, display.height);
  const LONG x = (display.width - outer_width) / 2;
  const LONG y = (display.height - outer_height) / 2;
  return RECT{x, y, x + outer_width, y + outer_height};
}

}  // namespace

WindowTable& Table() {
  static WindowTable table;
  return table;
}

std::int32_t NumberOfLocked(HWND handle) {
  for (const auto& [number, record] : Table().windows) {
    if (record.handle == handle) return number;
  }
  return -1;
}

const DesktopInfo& Desktop() {
  return desktop;
}

bool Running() {
  return running.load(std::memory_order_acquire);
}

std::int32_t PixelsOf(std::int32_t value, Units units) {
  if (units == Units::kScreenPixels) return value;
  return MulDiv(value, desktop.display.dpi_x, 96);
}

HWND DialogOwner() {
  if (!Running()) return nullptr;
  const HWND foreground = GetForegroundWindow();
  const HWND active = GetActiveWindow();
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const WindowRecord* latest = nullptr;
  for (const auto& [number, record] : table.windows) {
    if (record.handle == foreground || record.handle == active) return record.handle;
    if (IsWindowVisible(record.handle) && record.shown_order > 0 &&
        (latest == nullptr || record.shown_order > latest->shown_order)) {
      latest = &record;
    }
  }
  return latest != nullptr ? latest->handle : nullptr;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace mirelight::platform::win32

namespace mirelight::platform {

using namespace win32;

bool StartDesktop() {
  std::lock_guard lock(state_mutex);
  if (state == LayerState::kRunning) return true;
  if (state != LayerState::kStopped) return false;
  // The file dialog and the picture reader use COM objects on this thread.
  com_started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  ReadDisplay();
  if (desktop.display.width < 1 || desktop.display.height < 1 || !RegisterWindowClass()) {
    desktop = DesktopInfo{};
    if (com_started) CoUninitialize();
    com_started = false;
    return false;
  }
  desktop.display.known = true;
  state = LayerState::kRunning;
  running.store(true, std::memory_order_release);
  return true;
}

void StopDesktop() {
  {
    std::lock_guard lock(state_mutex);
    if (state != LayerState::kRunning) return;
    state = LayerState::kEnded;
  }
  RemoveAllWindows();
  running.store(false, std::memory_order_release);
  // The font stays for the process: windows of other threads may still show
  // labels until their owners destroy them.
  if (com_started) CoUninitialize();
  com_started = false;
}

bool OpenWindow(std::int32_t number, const WindowSettings& settings) {
  if (!Running()) return false;
  RemoveWindow(number);
  const DWORD style = WindowStyle(settings.close_box);
  const std::int32_t width = std::max(0, PixelsOf(settings.client_width, settings.units));
  const std::int32_t height = std::max(0, PixelsOf(settings.client_height, settings.units));
  const RECT frame = CentredFrame(width, height, style);
  const std::wstring title = WideFromUtf8(settings.title);
  const HWND handle = CreateWindowExW(0, kWindowClass, title.c_str(), style, frame.left, frame.top,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
  if (handle == nullptr) return false;

  WindowRecord record;
  record.handle = handle;
  record.owner = GetCurrentThreadId();
  record.units = settings.units;
  WindowRecord replaced;
  bool had_other = false;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Another thread may have opened the number meanwhile: this one wins.
    had_other = ExtractLocked(number, &replaced);
    table.windows[number] = std::move(record);
  }
  if (had_other) Dispose(std::move(replaced));
  if (settings.visible) Show(handle, true);
  return true;
}

void PresentWindow(std::int32_t number) {
  if (!Running()) return;
  HWND handle = nullptr;
  bool own = false;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.windows.find(number);
    if (it == table.windows.end()) return;
    handle = it->second.handle;
    own = it->second.owner == GetCurrentThreadId();
  }
  Show(handle, own);
}

void RemoveWindow(std::int32_t number) {
  WindowRecord record;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (!ExtractLocked(number, &record)) return;
  }
  Dispose(std::move(record));
}

void RemoveAllWindows() {
  std::vector<WindowRecord> records;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    while (!table.windows.empty()) {
      WindowRecord record;
      ExtractLocked(table.windows.begin()->first, &record);
      records.push_back(std::move(record));
    }
  }
  for (WindowRecord& record : records) Dispose(std::move(record));
}

bool WindowExists(std::int32_t number) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.windows.contains(number);
}

bool WindowIsVisible(std::int32_t number) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(number);
  // Reads the window's style; no message goes to its thread.
  return it != table.windows.end() && IsWindowVisible(it->second.handle);
}

std::uint64_t WindowSystemId(std::int32_t number) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.windows.find(number);
  return it == table.windows.end()
             ? 0
             : static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(it->second.handle));
}

}  // namespace mirelight::platform
