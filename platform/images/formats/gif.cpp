#include "platform/images/formats/gif.h"

#include <cstring>

#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

// A position past the end of any file.
constexpr std::size_t kPastEnd = SIZE_MAX;

// Past the sub-blocks that start at `i` (each a length byte and that many
// bytes, ended by an empty one); kPastEnd when they run past the end.
std::size_t SkipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t i) {
  while (i < size) {
    const std::size_t length = data[i];
    if (length >= size - i) return kPastEnd;
    i += 1 + length;
    if (length == 0) return i;
  }
  return kPastEnd;
}

// Past a colour table announced in `flags` (bit 7 set, 2^(n+1) entries of 3
// bytes for n in the low three bits).
std::size_t SkipColourTable(std::uint8_t flags, std::size_t i) {
  return (flags & 0x80) != 0 ? i + (std::size_t{3} << ((flags & 7) + 1)) : i;
}

// Where a GIF's first image descriptor starts (after its separator), where
// its LZW data start (the minimum code size) and where they end. `end` is
// kPastEnd when the blocks run past the end first, or a byte that no reader
// goes past (the trailer, or an unknown block) comes first.
struct GifWalk {
  std::size_t descriptor = 0;
  std::size_t code_size = 0;
  std::size_t end = kPastEnd;
};

GifWalk WalkToFirstImage(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeaderAndScreen = 13, kDescriptor = 9;
  if (size < kHeaderAndScreen) return {};
  std::size_t i = SkipColourTable(data[10], kHeaderAndScreen);
  while (i < size && data[i] == 0x21) {  // extension: a label, then sub-blocks
    if (size - i < 2) return {};
    i = SkipSubBlocks(data, size, i + 2);
  }
  if (i >= size || data[i] != 0x2C) return {};  // image: descriptor, colour table, code size, data
  const std::size_t descriptor = i + 1;
  if (size - descriptor < kDescriptor) return {};
  const std::size_t code_size = SkipColourTable(data[descriptor + 8], descriptor + kDescriptor);
  if (code_size >= size) return {};
  return {descriptor, code_size, SkipSubBlocks(data, size, code_size + 1)};
}

// Reads codes of a given width from LZW data's sub-blocks, lowest bit first.
class CodeReader {
 public:
  CodeReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next code, or -1 at the end of the data.
  int Next(int width) {
    while (bits_ < width) {
      if (left_ == 0) {
        if (at_ >= size_ || data_[at_] == 0) return -1;
        left_ = data_[at_++];
        if (left_ > size_ - at_) return -1;
      }
      buffer_ |= std::uint32_t{data_[at_++]} << bits_;
      bits_ += 8;
      --left_;
    }
    const int code = static_cast<int>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return code;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::size_t left_ = 0;  // bytes left in the sub-block
  std::uint32_t buffer_ = 0;
  int bits_ = 0;
};

}  // namespace

bool IsGif(const std::uint8_t* data, std::size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

void GifScreenSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height) {
  *width = static_cast<std::int32_t>(Le16(data + 6));
  *height = static_cast<std::int32_t>(Le16(data + 8));
}

std::int64_t LzwPixels(const std::uint8_t* data, std::size_t size, std::int64_t most) {
  constexpr int kMaxCodeWidth = 12;
  if (size < 1 || data[0] < 1 || data[0] > 11) return 0;
  const int clear = 1 << data[0], end = clear + 1;
  std::uint16_t lengths[1 << kMaxCodeWidth];  // of each code's string
  for (int c = 0; c < clear; ++c) lengths[c] = 1;
  CodeReader codes(data + 1, size - 1);
  int width = data[0] + 1, next = clear + 2, previous = -1;
  std::int64_t pixels = 0;
  while (pixels < most) {
    const int code = codes.Next(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = data[0] + 1, next = clear + 2, previous = -1;
      continue;
    }
    if (previous < 0 ? code >= clear : code > next) break;  // a code no decoder takes
    const int length = code == next ? lengths[previous] + 1 : lengths[code];
    pixels += length;
    if (previous >= 0 && next < (1 << kMaxCodeWidth)) {
      lengths[next++] = static_cast<std::uint16_t>(lengths[previous] + 1);
      if (next == 1 << width && width < kMaxCodeWidth) ++width;
    }
    previous = code;
  }
  return pixels < most ? pixels : most;
}

bool FindGifFirstFrame(const std::uint8_t* data, std::size_t size, GifFrame* frame) {
  const GifWalk walk = WalkToFirstImage(data, size);
  if (walk.descriptor == 0 || walk.end == kPastEnd) return false;
  const std::uint8_t* d = data + walk.descriptor;
  frame->left = static_cast<std::int32_t>(Le16(d));
  frame->top = static_cast<std::int32_t>(Le16(d + 2));
  frame->width = static_cast<std::int32_t>(Le16(d + 4));
  frame->height = static_cast<std::int32_t>(Le16(d + 6));
  frame->descriptor = walk.descriptor;
  frame->length = walk.end;
  frame->rows = 0;
  if (frame->width > 0) {
    const std::int64_t width = frame->width, height = frame->height;
    const std::int64_t pixels =
        LzwPixels(data + walk.code_size, walk.end - walk.code_size, width * height);
    frame->rows = static_cast<std::int32_t>(pixels / width);
    frame->interlaced = (d[8] & 0x40) != 0;
  }
  return true;
}

}  // namespace mirelight::platform
