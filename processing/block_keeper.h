// Storage for large, picture-sized blocks: each is mapped whole (see
// page_mapping.h), with huge pages asked for where the system offers them,
// and a freed one is kept for the next request, since zeroing a kept block
// costs far less than faulting in fresh pages. Small blocks come from
// calloc. ProgramHeap() is the one keeper behind pixel buffers and the image
// store's bitmaps.
//
// Threads: every call may be made from any thread; a keeper guards its kept
// blocks with a mutex of its own.
#pragma once

#include <cstddef>
#include <mutex>

namespace mirelight {

class BlockKeeper {
 public:
  static constexpr int kMaxPlaces = 8;

  // Keeps up to `places` freed large blocks (at most kMaxPlaces). With
  // `at_most_double`, a kept block serves only requests of at least half its
  // size, so that a small request does not hold on to a huge block.
  BlockKeeper(int places, bool at_most_double)
      : places_(places < kMaxPlaces ? places : kMaxPlaces), at_most_double_(at_most_double) {}

  // `bytes` zero bytes (bytes >= 1), 64-byte aligned, or null when memory is
  // exhausted.
  void* Allocate(std::size_t bytes);

  // Gives back a block from Allocate (null is ignored): a large one is kept,
  // the smallest kept block being unmapped when every place is taken.
  void Free(void* block);

  // Unmaps every kept block.
  void ReleaseAll();

  // Unmaps kept blocks, the largest first, until the kept blocks map at most
  // `bytes` in all.
  void KeepAtMost(std::size_t bytes);

  // Bytes mapped by the kept blocks, headers and unused ends included.
  std::size_t KeptBytes();

  struct Header;  // precedes every block; defined with the keeper's code

 private:
  Header* TakeKept(std::size_t bytes);

  std::mutex mutex_;
  Header* kept_[kMaxPlaces] = {};
  int places_;
  bool at_most_double_;
};

// The program heap: pixel buffers and the image store's bitmap storage come
// from it, so that a block freed by one serves the other. Six places, and a
// kept block serves only requests of at least half its size.
BlockKeeper& ProgramHeap();

}  // namespace mirelight
