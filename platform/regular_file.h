// Opening a file that the user named, for reading its bytes.
//
// Threads: any; no state.
#pragma once

namespace mirelight::platform {

// Opens `path` read-only (close-on-exec) when it names a regular file, and
// returns the descriptor; -1 for a null or empty name, a missing file, a
// directory, a device, a socket or a named pipe. Never waits: a named pipe
// without a writer is refused at once instead of blocking the caller. Linux
// has no share modes, so a file that another process holds open is opened
// all the same. The caller closes the descriptor.
int OpenRegularFile(const char* path);

}  // namespace mirelight::platform
