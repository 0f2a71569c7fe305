// The files the user names, through the system's wide file calls. A file is
// opened without sharing: while another process holds it open it cannot be
// read, and while it is read nobody else can open it.
#include "platform/files.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win32/unicode.h"

namespace mirelight::platform {

namespace {

// Closes a file handle on scope exit.
struct FileHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  FileHandle() = default;
  explicit FileHandle(HANDLE h) : handle(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};

// The path's wide form, empty for a null or empty name.
std::wstring WidePath(const char* path) {
  return path == nullptr ? std::wstring() : win32::WideFromUtf8(path);
}

}  // namespace

std::int64_t FileSizeQuery(const char* path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return -1;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info)) return -1;
  // A drive's root answers as a directory.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return -2;
  return static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
}

FileBytes ReadFileBytes(const char* path) {
  FileBytes file;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return file;
  // A directory cannot be opened this way (that needs backup semantics);
  // OPEN_EXISTING on a pipe or device returns at once, refused below.
  const FileHandle handle(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.valid() || GetFileType(handle.handle) != FILE_TYPE_DISK) return file;
  LARGE_INTEGER announced{};
  if (!GetFileSizeEx(handle.handle, &announced) || announced.QuadPart <= 0 ||
      announced.QuadPart > kMaxFileBytes) {
    return file;
  }
  const auto size = static_cast<std::size_t>(announced.QuadPart);
  file.data.reset(static_cast<std::uint8_t*>(std::malloc(size)));
  std::size_t done = 0;
  while (file.data != nullptr && done < size) {
    DWORD got = 0;
    // kMaxFileBytes fits one call's 32-bit count.
    if (!ReadFile(handle.handle, file.data.get() + done, static_cast<DWORD>(size - done), &got,
                  nullptr) ||
        got == 0) {
      break;
    }
    done += got;
  }
  file.size = done;
  if (done == 0) file.data.reset();
  return file;
}

}  // namespace mirelight::platform
