#include <sys/mman.h>

#include "system_memory/page_mapping.h"

namespace mirelight {

void* MapPages(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(pages, bytes, MADV_HUGEPAGE);  // a hint; fresh pages are zero either way
#endif
  return pages;
}

void UnmapPages(void* pages, std::size_t bytes) {
  munmap(pages, bytes);
}

}  // namespace mirelight
