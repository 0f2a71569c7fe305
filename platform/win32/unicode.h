// Text at the system's edge: the program's texts and paths are UTF-8, the
// system's wide calls take UTF-16.
#pragma once

#include <string>

namespace mirelight::platform::win32 {

// UTF-16 of a UTF-8 text (null: empty); invalid bytes become U+FFFD.
std::wstring WideFromUtf8(const char* text);

// UTF-8 of `length` UTF-16 units; unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const wchar_t* text, std::size_t length);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace mirelight::platform::win32
