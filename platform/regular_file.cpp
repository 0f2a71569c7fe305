#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelight::platform {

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

}  // namespace mirelight::platform
