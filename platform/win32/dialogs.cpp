// The file dialog and the message boxes: the system's own, modal for the
// program's foreground window. Each runs its own message loop on the
// calling thread until the user answers, so the caller's windows stay alive.
#include <windows.h>
// Built on windows.h:
#include <commdlg.h>

#include <vector>

#include "platform/win32/com_apartment.h"
#include "platform/win32/desktop_internal.h"
#include "platform/win32/unicode.h"

namespace mirelight::platform::win32 {

namespace {

// Room for the chosen path: the longest path the system's wide calls take.
constexpr DWORD kPathUnits = 32768;

}  // namespace

}  // namespace mirelight::platform::win32

namespace mirelight::platform {

using namespace win32;

std::string ChooseFileToOpen(const char* title) {
  if (!Running()) return "";
  const ComApartment apartment;
  const std::wstring wide_title = WideFromUtf8(title);
  std::vector<wchar_t> path(kPathUnits, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = DialogOwner();
  dialog.lpstrFilter = nullptr;  // every file
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = kPathUnits;
  dialog.lpstrInitialDir = nullptr;  // where the system chooses
  dialog.lpstrTitle = wide_title.c_str();
  // A typed name of a missing file in an existing folder is answered as it
  // is; the program checks it. The process's current directory stays.
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return "";  // cancelled, or failed (path too long)
  path.back() = L'\0';
  return Utf8FromWide(path.data(), wcslen(path.data()));
}

void ShowMessageBox(const char* title, const char* text, MessageIcon icon) {
  if (!Running()) return;
  const std::wstring wide_title = WideFromUtf8(title);
  const std::wstring wide_text = WideFromUtf8(text);
  const UINT kind = icon == MessageIcon::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(DialogOwner(), wide_text.c_str(), wide_title.c_str(), MB_OK | kind);
}

}  // namespace mirelight::platform
