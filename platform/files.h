// The files that the user names: what exists under a name, and a file's bytes
// read once.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/image_store.h"

namespace mirelight::platform {

// Largest file read into memory: the largest bitmap the store holds needs
// almost this much, and every reader works on the whole file.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 31;

// Size of what exists under `path`: -1 when nothing (or an empty name),
// -2 for a directory, otherwise the file's size in bytes.
std::int64_t FileSizeQuery(const char* path);

// A whole file in memory, the one copy that every reader of one load works on.
struct FileBytes {
  std::unique_ptr<std::uint8_t[], FreeDeleter> data;
  std::size_t size = 0;  // 0: nothing was read
};

// Opens `path` once, read-only, and reads it whole. Empty for a null or empty
// name, a missing file, anything but a regular file (a directory, a device, a
// socket, a named pipe), an empty file, a file larger than kMaxFileBytes or a
// failed read; a file that shrinks while it is read gives what was read.
// Never waits: a named pipe without a writer is refused at once instead of
// blocking the caller. On Windows the file is opened without sharing, so a
// file that another process holds open cannot be read; where the system has
// no share modes (Linux), such a file is read like any other.
FileBytes ReadFileBytes(const char* path);

// LoadImageBytes (image_store.h) over `path` read once by ReadFileBytes.
// Returns the new image's handle, or null with the number left empty.
inline ImageHandle LoadImageFile(std::int32_t number, const char* path) {
  const FileBytes file = ReadFileBytes(path);
  if (LoadImageBytes(number, file.data.get(), file.size) != LoadOutcome::kLoaded) return nullptr;
  return ImageBitmap(number);
}

}  // namespace mirelight::platform
