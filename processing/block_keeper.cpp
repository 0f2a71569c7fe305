#include "processing/block_keeper.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system_memory/page_mapping.h"

// Under AddressSanitizer the unused end of a mapped block and every kept block
// are poisoned, so overruns and uses after free still show.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRELIGHT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIRELIGHT_ASAN 1
#endif
#ifdef MIRELIGHT_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace mirelight {

// Precedes every block; its 64 bytes keep a mapped block's contents
// cache-line aligned (calloc's blocks only promise 16).
struct BlockKeeper::Header {
  std::size_t mapped;  // bytes of the mapping, header included; 0 for calloc
  std::size_t unused[7];
};

namespace {

using Header = BlockKeeper::Header;
static_assert(sizeof(Header) == 64);

constexpr std::size_t kLargeBytes = std::size_t{1} << 20;  // mapped whole from here on
constexpr std::size_t kMapGranule = std::size_t{2} << 20;  // one huge page

char* ContentsOf(Header* header) {
  return reinterpret_cast<char*>(header + 1);
}

std::size_t Capacity(const Header* header) {
  return header->mapped - sizeof(Header);
}

void Unmap(Header* header) {
  UNPOISON(ContentsOf(header), Capacity(header));
  UnmapPages(header, header->mapped);
}

// Opens the first `bytes` of a mapped block to the caller.
void* HandOut(Header* header, std::size_t bytes) {
  UNPOISON(ContentsOf(header), bytes);
  POISON(ContentsOf(header) + bytes, Capacity(header) - bytes);
  return ContentsOf(header);
}

}  // namespace

// The smallest kept block that holds `bytes` (and, with at_most_double_, is
// at most twice as large), taken out of its place; null when none fits.
BlockKeeper::Header* BlockKeeper::TakeKept(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  int best = -1;
  for (int i = 0; i < places_; ++i) {
    const Header* h = kept_[i];
    if (h != nullptr && Capacity(h) >= bytes && (!at_most_double_ || Capacity(h) / 2 <= bytes) &&
        (best < 0 || h->mapped < kept_[best]->mapped)) {
      best = i;
    }
  }
  if (best < 0) return nullptr;
  return std::exchange(kept_[best], nullptr);
}

void* BlockKeeper::Allocate(std::size_t bytes) {
  if (bytes < kLargeBytes) {
    void* block = std::calloc(1, bytes + sizeof(Header));
    if (block == nullptr) return nullptr;
    Header* header = static_cast<Header*>(block);
    header->mapped = 0;
    return ContentsOf(header);
  }
  if (Header* header = TakeKept(bytes)) {
    void* contents = HandOut(header, bytes);
    std::memset(contents, 0, bytes);
    return contents;
  }
  if (bytes > SIZE_MAX - sizeof(Header) - kMapGranule) return nullptr;
  const std::size_t mapped = (bytes + sizeof(Header) + kMapGranule - 1) / kMapGranule * kMapGranule;
  void* block = MapPages(mapped);
  if (block == nullptr) return nullptr;
  Header* header = static_cast<Header*>(block);
  header->mapped = mapped;
  return HandOut(header, bytes);
}

void BlockKeeper::Free(void* block) {
  if (block == nullptr) return;
  Header* header = static_cast<Header*>(block) - 1;
  if (header->mapped == 0) {
    std::free(header);
    return;
  }
  // Keep it, giving back the smallest when every place is taken: the larger
  // a kept block, the more requests it serves.
  POISON(ContentsOf(header), Capacity(header));
  Header* smallest = header;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < places_; ++i) {
      if (kept_[i] == nullptr) {
        kept_[i] = header;
        return;
      }
    }
    for (int i = 0; i < places_; ++i) {
      if (kept_[i]->mapped < smallest->mapped) std::swap(kept_[i], smallest);
    }
  }
  Unmap(smallest);
}

void BlockKeeper::ReleaseAll() {
  Header* released[kMaxPlaces] = {};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < places_; ++i) released[i] = std::exchange(kept_[i], nullptr);
  }
  for (Header* header : released) {
    if (header != nullptr) Unmap(header);
  }
}

void BlockKeeper::KeepAtMost(std::size_t bytes) {
  for (;;) {
    Header* largest = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::size_t kept = 0;
      int at = -1;
      for (int i = 0; i < places_; ++i) {
        if (kept_[i] == nullptr) continue;
        kept += kept_[i]->mapped;
        if (at < 0 || kept_[i]->mapped > kept_[at]->mapped) at = i;
      }
      if (kept <= bytes) return;
      largest = std::exchange(kept_[at], nullptr);
    }
    Unmap(largest);
  }
}

std::size_t BlockKeeper::KeptBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t kept = 0;
  for (int i = 0; i < places_; ++i) {
    if (kept_[i] != nullptr) kept += kept_[i]->mapped;
  }
  return kept;
}

}  // namespace mirelight
