#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mirelight::platform {

namespace {

// A read-only (close-on-exec) descriptor for `path` when it names a regular
// file, otherwise -1. The caller closes it.
int OpenRegularFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  // Without O_NONBLOCK the open of a named pipe waits for a writer for ever.
  // The flag changes nothing for a regular file's reads.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::int64_t FileSizeQuery(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  struct stat info {};
  if (stat(path, &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return -2;
  return static_cast<std::int64_t>(info.st_size);
}

FileBytes ReadFileBytes(const char* path) {
  FileBytes file;
  const int fd = OpenRegularFile(path);
  if (fd < 0) return file;
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= kMaxFileBytes) {
    const auto size = static_cast<std::size_t>(info.st_size);
    file.data.reset(static_cast<std::uint8_t*>(std::malloc(size)));
    std::size_t done = 0;
    while (file.data != nullptr && done < size) {
      const ssize_t n = read(fd, file.data.get() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    file.size = done;
    if (done == 0) file.data.reset();
  }
  close(fd);
  return file;
}

}  // namespace mirelight::platform
