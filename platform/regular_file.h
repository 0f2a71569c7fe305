// Opening a file that the user named, and reading its bytes once.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image_store.h"

namespace mirelight::platform {

// Largest file read into memory: the largest bitmap the store holds needs
// almost this much, and every reader works on the whole file.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 31;

// Opens `path` read-only (close-on-exec) when it names a regular file, and
// returns the descriptor; -1 for a null or empty name, a missing file, a
// directory, a device, a socket or a named pipe. Never waits: a named pipe
// without a writer is refused at once instead of blocking the caller. Linux
// has no share modes, so a file that another process holds open is opened
// all the same. The caller closes the descriptor.
int OpenRegularFile(const char* path);

// A whole file in memory, the one copy that every reader of one load works on.
struct FileBytes {
  std::unique_ptr<std::uint8_t[], FreeDeleter> data;
  std::size_t size = 0;  // 0: nothing was read
};

// Opens `path` once (OpenRegularFile), takes its size from that descriptor and
// reads it whole. Empty for a name OpenRegularFile refuses, an empty file, a
// file larger than kMaxFileBytes or a failed read; a file that shrinks while
// it is read gives what was read.
FileBytes ReadFileBytes(const char* path);

}  // namespace mirelight::platform
