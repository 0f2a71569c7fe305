#include <fstream>
#include <limits>
#include <string>

#include "processing/available_memory.h"

namespace mirelight {

std::int64_t SystemAvailableMemoryBytes() {
  // Lines of "Name: value" with the value in kB for the sizes.
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  std::int64_t kilobytes = 0;
  while (meminfo >> name >> kilobytes) {
    if (name == "MemAvailable:") return kilobytes * 1024;
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

}  // namespace mirelight
