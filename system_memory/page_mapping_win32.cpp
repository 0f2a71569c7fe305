// Large pages need a privilege that a desktop program does not hold, so the
// pages are the system's ordinary ones.
#include "system_memory/page_mapping.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace mirelight {

void* MapPages(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapPages(void* pages, std::size_t) {
  VirtualFree(pages, 0, MEM_RELEASE);  // a reservation is released whole
}

}  // namespace mirelight
