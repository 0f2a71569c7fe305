// The program heap for pixel buffers. Small buffers come from calloc. Large
// ones are mapped whole, with transparent huge pages asked for, and a freed
// large block is kept for the next request: every stage of a pass asks for a
// buffer the size of the picture, and zeroing a kept block costs far less
// than faulting in fresh pages. Each buffer sits behind a small header that
// says where it came from.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "processing/processing.h"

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

namespace {

constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 31;
constexpr std::size_t kLargeBytes = std::size_t{1} << 20;  // mapped whole from here on
constexpr std::size_t kMapGranule = std::size_t{2} << 20;  // one huge page
constexpr int kKeptBlocks = 2;

// Precedes every buffer; its 64 bytes keep the pixels of a mapped block
// cache-line aligned (calloc's blocks only promise 16).
struct Header {
  std::size_t mapped;  // bytes of the mapping, header included; 0 for calloc
  std::size_t unused[7];
};
static_assert(sizeof(Header) == 64);

// Freed large blocks waiting for reuse (null where empty).
std::mutex kept_mutex;
Header* kept[kKeptBlocks] = {};

Pixel* PixelsOf(Header* header) { return reinterpret_cast<Pixel*>(header + 1); }

Header* HeaderOf(Pixel* pixels) { return reinterpret_cast<Header*>(pixels) - 1; }

std::size_t Usable(const Header* header) { return header->mapped - sizeof(Header); }

void Unmap(Header* header) {
  UNPOISON(PixelsOf(header), Usable(header));
  munmap(header, header->mapped);
}

// Opens the first `bytes` of a mapped block to the caller.
Pixel* HandOut(Header* header, std::size_t bytes) {
  UNPOISON(PixelsOf(header), bytes);
  POISON(reinterpret_cast<char*>(PixelsOf(header)) + bytes, Usable(header) - bytes);
  return PixelsOf(header);
}

// Takes the smallest kept block that holds `mapped` bytes, or null.
Header* TakeKept(std::size_t mapped) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  int best = -1;
  for (int i = 0; i < kKeptBlocks; ++i) {
    if (kept[i] != nullptr && kept[i]->mapped >= mapped &&
        (best < 0 || kept[i]->mapped < kept[best]->mapped)) {
      best = i;
    }
  }
  if (best < 0) return nullptr;
  Header* header = kept[best];
  kept[best] = nullptr;
  return header;
}

Pixel* AllocateLarge(std::size_t bytes) {
  const std::size_t mapped = (bytes + sizeof(Header) + kMapGranule - 1) / kMapGranule * kMapGranule;
  if (Header* header = TakeKept(mapped)) {
    Pixel* pixels = HandOut(header, bytes);
    std::memset(pixels, 0, bytes);
    return pixels;
  }
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, mapped, MADV_HUGEPAGE);  // a hint; fresh pages are zero either way
#endif
  Header* header = static_cast<Header*>(block);
  header->mapped = mapped;
  return HandOut(header, bytes);
}

// Keeps a freed large block, giving back the smallest when all places are
// taken: the larger a kept block, the more requests it serves.
void KeepOrUnmap(Header* header) {
  POISON(PixelsOf(header), Usable(header));
  Header* smallest = header;
  {
    std::lock_guard<std::mutex> lock(kept_mutex);
    for (Header*& slot : kept) {
      if (slot == nullptr) {
        slot = header;
        return;
      }
    }
    for (Header*& slot : kept) {
      if (slot->mapped < smallest->mapped) std::swap(slot, smallest);
    }
  }
  Unmap(smallest);
}

}  // namespace

std::int64_t PixelBufferBytes(std::int32_t width, std::int32_t height) {
  return std::int64_t{width} * std::int64_t{height} * 4;
}

Pixel* AllocatePixelBuffer(std::int64_t bytes) {
  if (bytes <= 0 || bytes >= kMaxBufferBytes) return nullptr;
  const std::size_t size = static_cast<std::size_t>(bytes);
  if (size >= kLargeBytes) return AllocateLarge(size);
  void* block = std::calloc(1, size + sizeof(Header));
  if (block == nullptr) return nullptr;
  Header* header = static_cast<Header*>(block);
  header->mapped = 0;
  return PixelsOf(header);
}

void FreePixelBuffer(Pixel* buffer) {
  if (buffer == nullptr) return;
  Header* header = HeaderOf(buffer);
  if (header->mapped == 0) {
    std::free(header);
  } else {
    KeepOrUnmap(header);
  }
}

void ReleaseCachedPixelBuffers() {
  Header* released[kKeptBlocks];
  {
    std::lock_guard<std::mutex> lock(kept_mutex);
    for (int i = 0; i < kKeptBlocks; ++i) {
      released[i] = kept[i];
      kept[i] = nullptr;
    }
  }
  for (Header* header : released) {
    if (header != nullptr) Unmap(header);
  }
}

}  // namespace mirelight
