/*
 * Converts text between UTF-8 and UTF-16 with the system's code page calls: each direction asks
 * once for the length, sizes the string, then converts into it. Null, empty or overlong input
 * gives an empty string.
 */
#include "platform/win32/unicode.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace mirelight::platform::win32 {

std::wstring WideFromUtf8(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  const std::size_t length = std::strlen(text);
  // The system calls count in int; longer text is refused rather than cut.
  if (length == 0 || length > INT_MAX) return wide;
  const int n = static_cast<int>(length);
  // Without MB_ERR_INVALID_CHARS every invalid sequence becomes U+FFFD.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, n, nullptr, 0);
  if (units <= 0) return wide;
  wide.resize(static_cast<std::size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, text, n, wide.data(), units);
  return wide;
}

std::string Utf8FromWide(const wchar_t* text, std::size_t length) {
  std::string utf8;
  // A UTF-16 unit needs at most three UTF-8 bytes, so this bound keeps the byte count within int.
  if (text == nullptr || length == 0 || length > INT_MAX / 4) return utf8;
  const int n = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return utf8;
  utf8.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text, n, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string Utf8FromWide(const std::wstring& text) {
  return Utf8FromWide(text.data(), text.size());
}

}  // namespace mirelight::platform::win32
