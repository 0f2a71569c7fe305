// Whole pages straight from the system, for the block keeper's large blocks.
// The system's own call sits behind these two functions, one file per system
// (page_mapping_posix.cpp, page_mapping_win32.cpp), picked by the build.
//
// Threads: both may be called from any thread.
#pragma once

#include <cstddef>

namespace mirelight {

// `bytes` (> 0, a multiple of 2 MiB) of fresh read-write pages, all zero,
// with huge pages asked for where the system offers them on request; null
// when the system refuses.
void* MapPages(std::size_t bytes);

// Gives back pages from MapPages; `bytes` is the size they were mapped with.
void UnmapPages(void* pages, std::size_t bytes);

}  // namespace mirelight
