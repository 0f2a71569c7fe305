// A Win32 test driver for the end-to-end tests under Wine: it runs beside the
// program in the same Wine prefix and does, one command per run, what a person
// does with the program's windows, or reads what a person sees in them.
//
//   driver window TITLE TIMEOUT_MS         a top-level window (not a dialog): prints its state,
//                                          with a "child" line per control: its id, class,
//                                          x, y, width and height in the client area, text,
//                                          and a progress bar's position as "progress"
//   driver dialog TITLE TIMEOUT_MS         the same for a dialog box
//   driver gone TITLE TIMEOUT_MS           waits until no visible top-level window has TITLE
//   driver file-name TITLE TEXT TIMEOUT_MS sets the file-name field of the file dialog TITLE
//   driver press TITLE ok|cancel TIMEOUT_MS clicks the dialog's OK (Open) or Cancel button
//   driver dismiss TITLE TIMEOUT_MS        clicks OK in dialog TITLE, again while it stays, and
//                                          waits until no visible top-level window has TITLE
//   driver click TITLE TEXT TIMEOUT_MS     clicks the visible, enabled button (push button, check
//                                          box or radio button) of dialog TITLE labelled TEXT,
//                                          its access key's "&" left out
//   driver list-item TITLE NAME TIMEOUT_MS  where the file list of dialog TITLE shows NAME:
//                                          prints the centre of its label on the screen
//   driver message TITLE TIMEOUT_MS        a message box: prints its handle, text and icon kind
//   driver capture TITLE FILE TIMEOUT_MS   writes the window's client area to FILE (binary PPM)
//   driver close TITLE TIMEOUT_MS          sends the window a close request
//   driver hold FILE SECONDS               opens FILE allowing no sharing, prints "held", waits
//   driver list                            a "window" line of class and title per visible
//                                          top-level window, top first
//   driver message-font [HEIGHT]           prints (or sets, for programs started later) the
//                                          height of the desktop's message font (LOGFONT units)
//   driver text-extent TEXT                the width and height of TEXT in the message font
//
// State is printed as key=value lines in UTF-8. Exit status: 0 done, 1 the
// window did not come (or go) in time or the command failed, 2 bad usage.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kPollMs = 20;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  }
  return out;
}

void Print(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
}

void Print(const char* key, long a, long b) {
  std::printf("%s=%ld %ld\n", key, a, b);
}

void PrintHandle(HWND window) {
  std::printf("handle=0x%llx\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

std::wstring TextOf(HWND window) {
  // WM_GETTEXT reaches into the other process; the length comes first.
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0 || length > 65536) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied =
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

bool IsDialog(HWND window) {
  return ClassOf(window) == L"#32770";
}

enum class Kind { kWindow, kDialog, kAny };

struct Search {
  const std::wstring* title;
  Kind kind;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM data) {
  Search& search = *reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t title[1024] = {};
  GetWindowTextW(window, title, 1024);
  if (*search.title != title) return TRUE;
  const bool dialog = IsDialog(window);
  if ((search.kind == Kind::kWindow && dialog) || (search.kind == Kind::kDialog && !dialog)) {
    return TRUE;
  }
  search.found = window;
  return FALSE;
}

HWND FindTopLevel(const std::wstring& title, Kind kind) {
  Search search{&title, kind, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitTopLevel(const std::wstring& title, Kind kind, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    if (HWND window = FindTopLevel(title, kind)) return window;
    if (GetTickCount64() >= end) return nullptr;
    Sleep(kPollMs);
  }
}

// Waits until no visible top-level window has `title`, until the tick count `end`.
bool WaitGone(const std::wstring& title, ULONGLONG end) {
  while (FindTopLevel(title, Kind::kAny)) {
    if (GetTickCount64() >= end) return false;
    Sleep(kPollMs);
  }
  return true;
}

// Clicks OK in the dialog `title`, then waits until no window has `title`.
// A dialog still shown a while after the click has lost it (under Wine a
// click can be dropped while the box is being activated), so the same dialog
// is clicked again, never another one that comes up with its title.
bool Dismiss(const std::wstring& title, DWORD timeout_ms) {
  constexpr ULONGLONG kClickAgainMs = 2000;
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  HWND box = WaitTopLevel(title, Kind::kDialog, timeout_ms);
  if (!box) return false;
  ULONGLONG clicked = 0;
  for (bool first = true; IsWindow(box) && IsWindowVisible(box); first = false) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    if (first || now - clicked >= kClickAgainMs) {
      if (HWND ok = GetDlgItem(box, IDOK)) PostMessageW(ok, BM_CLICK, 0, 0);
      clicked = now;
    }
    Sleep(kPollMs);
  }
  return WaitGone(title, end);
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// A close box needs the system menu and a class that allows closing. (The
// state of the menu's Close item cannot be read from another process.)
bool HasCloseBox(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  return (style & WS_SYSMENU) && !(GetClassLongPtrW(window, GCL_STYLE) & CS_NOCLOSE);
}

// The place of a top-level window from the top of the stacking order, 0 on top.
int StackingPlace(HWND window) {
  int place = 0;
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (IsWindowVisible(above)) ++place;
  }
  return place;
}

void PrintWindowState(HWND window) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  PrintHandle(window);
  Print("class", Utf8(ClassOf(window)));
  Print("position", outer.left, outer.top);
  Print("outer", outer.right - outer.left, outer.bottom - outer.top);
  Print("client", client.right - client.left, client.bottom - client.top);
  Print("client_origin", origin.x, origin.y);
  Print("screen", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  Print("caption", (style & WS_CAPTION) == WS_CAPTION ? "1" : "0");
  Print("system_menu", style & WS_SYSMENU ? "1" : "0");
  Print("close_box", HasCloseBox(window) ? "1" : "0");
  Print("maximize_box", style & WS_MAXIMIZEBOX ? "1" : "0");
  Print("sizing_border", style & WS_THICKFRAME ? "1" : "0");
  Print("stacking", std::to_string(StackingPlace(window)));
  for (HWND child : Children(window)) {
    if (!IsWindowVisible(child)) continue;
    RECT box{};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
    std::printf("child=%d %s %ld %ld %ld %ld %s\n", GetDlgCtrlID(child),
                Utf8(ClassOf(child)).c_str(), box.left, box.top, box.right - box.left,
                box.bottom - box.top, Utf8(TextOf(child)).c_str());
    if (ClassOf(child) == PROGRESS_CLASSW) {
      Print("progress", std::to_string(SendMessageW(child, PBM_GETPOS, 0, 0)));
    }
  }
}

// The file-name field: the combo box of the Explorer-style dialog (cmb13),
// the edit box of the older one (edt1), else the first edit box.
HWND FileNameField(HWND dialog) {
  constexpr int kFileNameCombo = 0x47c;
  constexpr int kFileNameEdit = 0x480;
  if (HWND combo = GetDlgItem(dialog, kFileNameCombo)) return combo;
  if (HWND edit = GetDlgItem(dialog, kFileNameEdit)) return edit;
  for (HWND child : Children(dialog)) {
    if (ClassOf(child) == L"Edit" && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

// The file dialog once it has opened its folder: a dialog that is still
// opening one drops the name it is given.
HWND WaitFileDialog(const std::wstring& title, DWORD timeout_ms) {
  constexpr int kFolderCombo = 0x471;  // "Look in" of the Explorer-style dialog
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    if (HWND dialog = FindTopLevel(title, Kind::kDialog)) {
      HWND folder = GetDlgItem(dialog, kFolderCombo);
      if (!folder || SendMessageW(folder, CB_GETCURSEL, 0, 0) >= 0) return dialog;
    }
    if (GetTickCount64() >= end) return nullptr;
    Sleep(kPollMs);
  }
}

// A control's label as shown: "&&" is "&", a single "&" marks the access key.
std::wstring ShownLabel(const std::wstring& text) {
  std::wstring shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// The first visible, enabled button of `dialog` whose shown label is `label`.
HWND FindButton(HWND dialog, const std::wstring& label) {
  for (HWND child : Children(dialog)) {
    if (ClassOf(child) == L"Button" && IsWindowVisible(child) && IsWindowEnabled(child) &&
        ShownLabel(TextOf(child)) == label) {
      return child;
    }
  }
  return nullptr;
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgrx;  // top-down, 4 bytes a pixel
};

// A GDI object (bitmap, brush), deleted at the end of its scope.
struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

// The screen's device context, released at the end of its scope.
class ScreenContext {
 public:
  ScreenContext() : dc_(GetDC(nullptr)) {}
  ~ScreenContext() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenContext(const ScreenContext&) = delete;
  ScreenContext& operator=(const ScreenContext&) = delete;

  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory device context that draws into `bitmap` for as long as it exists.
class BitmapContext {
 public:
  BitmapContext(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
    if (dc_) previous_ = SelectObject(dc_, bitmap);
  }
  ~BitmapContext() {
    if (!dc_) return;
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// Copies a rectangle from a device context into 32-bit pixels.
bool CopyPixels(HDC source, int x, int y, int width, int height, Pixels* out) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject<HBITMAP> bitmap(CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return false;
  BitmapContext memory(source, bitmap.get());
  if (!memory.get() || !BitBlt(memory.get(), 0, 0, width, height, source, x, y, SRCCOPY)) {
    return false;
  }
  GdiFlush();
  out->width = width;
  out->height = height;
  const auto* start = static_cast<const unsigned char*>(bits);
  out->bgrx.assign(start, start + static_cast<size_t>(width) * height * 4);
  return true;
}

// What is on the screen in a window's client area, read from the screen
// itself, as a person sees it.
bool CaptureClient(HWND window, Pixels* out) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  ScreenContext screen;
  return screen.get() &&
         CopyPixels(screen.get(), origin.x, origin.y, client.right, client.bottom, out);
}

bool WritePpm(const std::wstring& path, const Pixels& pixels) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(_wfopen(path.c_str(), L"wb"), &std::fclose);
  if (!file) return false;
  std::fprintf(file.get(), "P6\n%d %d\n255\n", pixels.width, pixels.height);
  std::vector<unsigned char> row(static_cast<size_t>(pixels.width) * 3);
  bool ok = true;
  for (int y = 0; y < pixels.height && ok; ++y) {
    const unsigned char* in = &pixels.bgrx[static_cast<size_t>(y) * pixels.width * 4];
    for (int x = 0; x < pixels.width; ++x) {
      row[x * 3 + 0] = in[x * 4 + 2];
      row[x * 3 + 1] = in[x * 4 + 1];
      row[x * 3 + 2] = in[x * 4 + 0];
    }
    ok = std::fwrite(row.data(), 1, row.size(), file.get()) == row.size();
  }
  return std::fclose(file.release()) == 0 && ok;
}

// The kind of a message box's icon: its pixels on the screen against each
// standard icon drawn on the box's own background.
std::string IconKind(HWND icon_control) {
  Pixels shown;
  if (!CaptureClient(icon_control, &shown)) return "unreadable";
  const int size = GetSystemMetrics(SM_CXICON);
  if (shown.width < size || shown.height < size) return "unreadable";

  struct Candidate {
    const char* name;
    LPCWSTR icon;
  };
  const Candidate candidates[] = {{"error", IDI_ERROR},
                                  {"information", IDI_INFORMATION},
                                  {"warning", IDI_WARNING},
                                  {"question", IDI_QUESTION}};
  const unsigned char* corner = shown.bgrx.data();
  const COLORREF background = RGB(corner[2], corner[1], corner[0]);
  std::string best = "none";
  long best_differing = static_cast<long>(size) * size / 20;  // beyond 5 % it is no match
  ScreenContext screen;
  GdiObject<HBRUSH> brush(CreateSolidBrush(background));
  if (!screen.get() || !brush) return "unreadable";
  for (const Candidate& candidate : candidates) {
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), size, size));
    if (!bitmap) continue;
    BitmapContext memory(screen.get(), bitmap.get());
    if (!memory.get()) continue;
    const RECT area{0, 0, size, size};
    FillRect(memory.get(), &area, brush.get());
    DrawIconEx(memory.get(), 0, 0, LoadIconW(nullptr, candidate.icon), size, size, 0, nullptr,
               DI_NORMAL);
    Pixels drawn;
    if (!CopyPixels(memory.get(), 0, 0, size, size, &drawn)) continue;
    long differing = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const unsigned char* a = &shown.bgrx[(static_cast<size_t>(y) * shown.width + x) * 4];
        const unsigned char* b = &drawn.bgrx[(static_cast<size_t>(y) * size + x) * 4];
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differing;
      }
    }
    if (differing <= best_differing) {
      best_differing = differing;
      best = candidate.name;
    }
  }
  return best;
}

int ReadMessageBox(HWND box) {
  std::wstring text;
  HWND icon = nullptr;
  for (HWND child : Children(box)) {
    if (ClassOf(child) != L"Static" || !IsWindowVisible(child)) continue;
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      icon = child;
    } else if (text.empty()) {
      text = TextOf(child);
    }
  }
  // The box may not have painted its icon yet when it is first seen.
  constexpr int kIconTries = 100;
  std::string kind = "none";
  for (int i = 0; icon && i < kIconTries; ++i) {
    kind = IconKind(icon);
    if (kind != "none" && kind != "unreadable") break;
    Sleep(kPollMs);
  }
  PrintHandle(box);
  Print("text", Utf8(text));
  Print("icon", kind);
  return 0;
}

// Memory inside another process, for the list view messages that take
// pointers (Wine, like Windows, carries no such pointer across processes).
class RemoteMemory {
 public:
  RemoteMemory(HWND window, size_t size) : size_(size) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (process_) {
      address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
  }
  ~RemoteMemory() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool ok() const { return address_ != nullptr; }
  LPARAM at(size_t offset) const {
    return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset);
  }
  bool Write(size_t offset, const void* data, size_t size) {
    return offset + size <= size_ &&
           WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, nullptr);
  }
  bool Read(size_t offset, void* data, size_t size) const {
    return offset + size <= size_ &&
           ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
};

// The centre on the screen of the label of the list item named `name` in
// the first list view under `dialog`.
bool FindListItem(HWND dialog, const std::wstring& name, POINT* centre) {
  HWND list = nullptr;
  for (HWND child : Children(dialog)) {
    if (ClassOf(child) == WC_LISTVIEWW && IsWindowVisible(child)) {
      list = child;
      break;
    }
  }
  if (!list) return false;
  constexpr size_t kTextOffset = 64;  // after the LVFINDINFOW or RECT
  const size_t text_bytes = (name.size() + 1) * sizeof(wchar_t);
  RemoteMemory memory(list, kTextOffset + text_bytes);
  if (!memory.ok() || !memory.Write(kTextOffset, name.c_str(), text_bytes)) return false;
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = reinterpret_cast<LPCWSTR>(memory.at(kTextOffset));
  if (!memory.Write(0, &find, sizeof(find))) return false;
  const LRESULT index = SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), memory.at(0));
  if (index < 0) return false;
  RECT box{};
  box.left = LVIR_LABEL;
  if (!memory.Write(0, &box, sizeof(box)) ||
      !SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), memory.at(0)) ||
      !memory.Read(0, &box, sizeof(box))) {
    return false;
  }
  POINT point{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  RECT client{};
  GetClientRect(list, &client);
  if (!PtInRect(&client, point)) return false;  // scrolled out of sight
  ClientToScreen(list, &point);
  *centre = point;
  return true;
}

int HoldOpen(const std::wstring& path, DWORD seconds) {
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "driver: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  const std::unique_ptr<void, decltype(&CloseHandle)> file(opened, &CloseHandle);
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(seconds * 1000);
  return 0;
}

int ListTopLevel() {
  EnumWindows(
      [](HWND window, LPARAM) -> BOOL {
        if (!IsWindowVisible(window)) return TRUE;
        wchar_t title[1024] = {};
        GetWindowTextW(window, title, 1024);
        Print("window", Utf8(ClassOf(window) + L" " + title));
        return TRUE;
      },
      0);
  return 0;
}

bool ReadDesktopMetrics(NONCLIENTMETRICSW* metrics) {
  *metrics = {};
  metrics->cbSize = sizeof(*metrics);
  return SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(*metrics), metrics, 0);
}

int MessageFont(const wchar_t* height) {
  NONCLIENTMETRICSW metrics;
  if (!ReadDesktopMetrics(&metrics)) return 1;
  if (height == nullptr) {
    Print("height", std::to_string(metrics.lfMessageFont.lfHeight));
    return 0;
  }
  metrics.lfMessageFont.lfHeight = std::wcstol(height, nullptr, 10);
  return SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(metrics), &metrics,
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)
             ? 0
             : 1;
}

int TextExtent(const std::wstring& text) {
  NONCLIENTMETRICSW metrics;
  if (!ReadDesktopMetrics(&metrics)) return 1;
  GdiObject<HFONT> font(CreateFontIndirectW(&metrics.lfMessageFont));
  ScreenContext screen;
  if (!font || !screen.get()) return 1;
  const HGDIOBJ previous = SelectObject(screen.get(), font.get());
  SIZE extent{};
  const bool measured =
      GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(screen.get(), previous);
  if (!measured) return 1;
  Print("extent", extent.cx, extent.cy);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: driver window|dialog|gone|dismiss|file-name|press|click|list-item|message|"
               "capture|close|hold|list|message-font|text-extent ...\n");
  return 2;
}

DWORD Number(const wchar_t* text) {
  return static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
}

int Run(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"list") return ListTopLevel();
  if ((argc == 2 || argc == 3) && std::wstring(argv[1]) == L"message-font") {
    return MessageFont(argc == 3 ? argv[2] : nullptr);
  }
  if (argc < 3) return Usage();
  const std::wstring command = argv[1];
  const std::wstring title = argv[2];

  if (command == L"text-extent" && argc == 3) return TextExtent(title);
  if (command == L"hold" && argc == 4) return HoldOpen(title, Number(argv[3]));
  if ((command == L"window" || command == L"dialog") && argc == 4) {
    HWND window =
        WaitTopLevel(title, command == L"dialog" ? Kind::kDialog : Kind::kWindow, Number(argv[3]));
    if (!window) return 1;
    PrintWindowState(window);
    return 0;
  }
  if (command == L"gone" && argc == 4) {
    return WaitGone(title, GetTickCount64() + Number(argv[3])) ? 0 : 1;
  }
  if (command == L"dismiss" && argc == 4) return Dismiss(title, Number(argv[3])) ? 0 : 1;
  if (command == L"message" && argc == 4) {
    HWND box = WaitTopLevel(title, Kind::kDialog, Number(argv[3]));
    return box ? ReadMessageBox(box) : 1;
  }
  if (command == L"close" && argc == 4) {
    HWND window = WaitTopLevel(title, Kind::kAny, Number(argv[3]));
    if (!window) return 1;
    return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (command == L"file-name" && argc == 5) {
    HWND dialog = WaitFileDialog(title, Number(argv[4]));
    HWND field = dialog ? FileNameField(dialog) : nullptr;
    if (!field) return 1;
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
    return TextOf(field) == argv[3] ? 0 : 1;
  }
  if (command == L"press" && argc == 5) {
    const std::wstring which = argv[3];
    if (which != L"ok" && which != L"cancel") return Usage();
    HWND dialog = WaitTopLevel(title, Kind::kDialog, Number(argv[4]));
    HWND button = dialog ? GetDlgItem(dialog, which == L"ok" ? IDOK : IDCANCEL) : nullptr;
    if (!button) return 1;
    // Posted, not sent: the click may open a modal box in the dialog's thread.
    return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (command == L"click" && argc == 5) {
    // The button may appear, or become enabled, only after its page is shown.
    const ULONGLONG end = GetTickCount64() + Number(argv[4]);
    HWND button = nullptr;
    for (;;) {
      HWND dialog = FindTopLevel(title, Kind::kDialog);
      button = dialog ? FindButton(dialog, argv[3]) : nullptr;
      if (button) break;
      if (GetTickCount64() >= end) return 1;
      Sleep(kPollMs);
    }
    return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (command == L"list-item" && argc == 5) {
    const ULONGLONG end = GetTickCount64() + Number(argv[4]);
    POINT centre{};
    for (;;) {
      HWND dialog = FindTopLevel(title, Kind::kDialog);
      if (dialog && FindListItem(dialog, argv[3], &centre)) break;
      if (GetTickCount64() >= end) return 1;
      Sleep(kPollMs);
    }
    Print("centre", centre.x, centre.y);
    return 0;
  }
  if (command == L"capture" && argc == 5) {
    HWND window = WaitTopLevel(title, Kind::kWindow, Number(argv[4]));
    if (!window) return 1;
    Pixels pixels;
    if (!CaptureClient(window, &pixels) || !WritePpm(argv[3], pixels)) return 1;
    Print("size", pixels.width, pixels.height);
    return 0;
  }
  return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // "\n", not "\r\n"
  const int status = Run(argc, argv);
  std::fflush(stdout);
  return status;
}
