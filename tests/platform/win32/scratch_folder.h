// A folder of a test's own in the system's temporary folder, and the UTF-8
// of the wide paths in it (the layer's calls take UTF-8).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace mirelight::testing {

// UTF-8 of a UTF-16 text, converted by the system.
inline std::string Utf8(const std::wstring& wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

// Makes `<temporary folder>\<prefix><process id>` before each test and
// removes it, with the files the test left in it, afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  explicit ScratchFolderTest(const wchar_t* prefix) : prefix_(prefix) {}
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = std::wstring(temp) + prefix_ + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());  // "." and ".." stay
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  // `name` in the test's folder.
  std::wstring InFolder(const std::wstring& name) const { return folder_ + L"\\" + name; }

  std::wstring folder_;

 private:
  const wchar_t* prefix_;
};

}  // namespace mirelight::testing
