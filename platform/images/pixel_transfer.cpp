/*
 * Converts between a Bitmap's stored rows and a flat array of Pixel words 0x00RRGGBB, top row
 * first, for 1-, 4- and 8-bit palette, 16- and 32-bit masked and 24-bit formats. ReadBitmapPixels
 * and WriteBitmapPixels walk the rows through RowAt, which hides bottom-up storage, and stop once
 * the caller's count of words is used up. Channel and MaskedFormat convert masked fields,
 * PackedIndices addresses packed indices and PaletteMatcher picks the nearest palette entry when
 * writing; 24-bit rows and 8-8-8 32-bit rows go to the rows kernels. An unknown bit depth stops
 * the walk before anything is converted.
 */
#include <algorithm>
#include <bit>
#include <vector>

#include "platform/image_store.h"
#include "platform/images/pixel_rows.h"

namespace mirelight::platform {

namespace {

// One channel of a masked (16- or 32-bit) pixel format.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;          // position of the mask's lowest bit
  std::uint32_t max = 0;  // largest value of the field, 0 for an empty mask

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    // A mask with holes counts as its full span.
    int width = 32 - std::countl_zero(mask) - shift;
    // A shift by 32 is undefined, so a full-width mask takes its max directly.
    max = width >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << width) - 1;
  }

  // Widens the field to 8 bits by repeating its bits (5 bits abcde become
  // abcdeabc), so a field of 8 bits reads exactly and 0 and max read 0 and 255.
  std::uint32_t Read(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint32_t field = (pixel & mask) >> shift;
    const int width = std::popcount(max);
    // Wide fields keep their top 8 bits; max's popcount is the span width, holes included.
    if (width >= 8) return field >> (width - 8);
    std::uint32_t level = 0;
    // Example: width 5, field 10110 (22): at 3 gives 176, then at -2 gives 5, so the level is 181;
    // field 31 gives 248 | 7 = 255.
    for (int filled = 0; filled < 8; filled += width) {
      const int at = 8 - width - filled;
      level |= at >= 0 ? field << at : field >> -at;
    }
    return level & 0xFF;
  }

  std::uint32_t Write(std::uint32_t level) const {
    if (max == 0) return 0;
    // Rounds level * max / 255 to nearest: level 128 with max 31 gives (3968 + 127) / 255 = 16;
    // level 255 always gives max.
    std::uint64_t field = (std::uint64_t{level} * max + 127) / 255;
    return static_cast<std::uint32_t>(field << shift) & mask;
  }
};

// The three channels of a bitmap's masked format.
struct MaskedFormat {
  Channel red;
  Channel green;
  Channel blue;
  // 8-8-8 masks: a 32-bit pixel's low three bytes are its word's.
  bool standard32;

  explicit MaskedFormat(const Bitmap& bitmap)
      : red(bitmap.red_mask),
        green(bitmap.green_mask),
        blue(bitmap.blue_mask),
        standard32(bitmap.red_mask == 0xFF0000 && bitmap.green_mask == 0xFF00 &&
                   bitmap.blue_mask == 0xFF) {}

  Pixel Read(std::uint32_t pixel) const {
    return red.Read(pixel) << 16 | green.Read(pixel) << 8 | blue.Read(pixel);
  }
  std::uint32_t Write(Pixel word) const {
    return red.Write(word >> 16 & 0xFF) | green.Write(word >> 8 & 0xFF) | blue.Write(word & 0xFF);
  }
};

// A row of 1-, 4- or 8-bit palette indices: pixel x lies in byte
// x / per_byte, the first pixel of a byte in its high bits.
class PackedIndices {
 public:
  // bits must divide 8 (1, 4 or 8) for per_byte_ and Shift to hold.
  explicit PackedIndices(int bits) : bits_(bits), per_byte_(8 / bits), mask_((1u << bits) - 1) {}

  unsigned Get(const std::uint8_t* row, std::int32_t x) const {
    return static_cast<unsigned>(row[x / per_byte_]) >> Shift(x) & mask_;
  }
  void Set(std::uint8_t* row, std::int32_t x, unsigned index) const {
    std::uint8_t& byte = row[x / per_byte_];
    byte = static_cast<std::uint8_t>((byte & ~(mask_ << Shift(x))) | index << Shift(x));
  }

 private:
  unsigned Shift(std::int32_t x) const {
    // Example: bits 4, x 3 gives 8 - 4 * 2 = 0, the low nibble; bits 1, x 0 gives 7, the top bit.
    return static_cast<unsigned>(8 - bits_ * (x % per_byte_ + 1));
  }

  int bits_;
  int per_byte_;
  unsigned mask_;
};

const std::uint8_t* RowAt(const Bitmap& bitmap, std::int32_t y) {
  // Flips the row for bottom-up storage so that y 0 is always the top row.
  std::int32_t row = bitmap.bottom_up ? bitmap.height - 1 - y : y;
  // The 64-bit product keeps row * stride from overflowing for tall bitmaps.
  return bitmap.bits.get() + std::int64_t{row} * bitmap.stride;
}

std::uint8_t* RowAt(Bitmap& bitmap, std::int32_t y) {
  return const_cast<std::uint8_t*>(RowAt(static_cast<const Bitmap&>(bitmap), y));
}

// Sum of squared differences of the low three bytes; at most 3 * 255 * 255 = 195075, so it never
// overflows.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
  auto d = [](std::uint32_t x, std::uint32_t y) {
    std::int32_t v = static_cast<std::int32_t>(x & 0xFF) - static_cast<std::int32_t>(y & 0xFF);
    return static_cast<std::uint32_t>(v * v);
  };
  return d(a >> 16, b >> 16) + d(a >> 8, b >> 8) + d(a, b);
}

// Nearest palette entry by squared RGB distance; the first of equals wins.
// Answers are kept in a direct-mapped cache, since an image repeats colours.
class PaletteMatcher {
 public:
  explicit PaletteMatcher(const Bitmap& bitmap)
      : palette_(bitmap.palette),
        count_(std::clamp(bitmap.palette_size, 1, 1 << std::min(bitmap.bits_per_pixel, 8))) {
    // Only palette depths allocate the cache; Index is called only for those depths.
    if (bitmap.bits_per_pixel <= 8) cache_.assign(kCacheSize, kEmpty);
  }

  std::uint8_t Index(std::uint32_t rgb) {
    // Multiplicative hash: the top 16 bits of the product pick the slot.
    std::uint32_t& slot = cache_[(rgb * 0x9E3779B1u) >> (32 - kCacheBits)];
    // A slot holds the index in its top byte and the colour in its low 24 bits.
    if ((slot & 0xFFFFFF) == rgb && slot != kEmpty) return static_cast<std::uint8_t>(slot >> 24);
    std::uint32_t best = 0xFFFFFFFFu;
    int index = 0;
    // An exact match (distance 0) ends the search; strict < keeps the first of equal entries.
    for (int i = 0; i < count_ && best != 0; ++i) {
      std::uint32_t distance = Distance(rgb, palette_[i]);
      if (distance < best) {
        best = distance;
        index = i;
      }
    }
    slot = static_cast<std::uint32_t>(index) << 24 | rgb;
    return static_cast<std::uint8_t>(index);
  }

 private:
  static constexpr int kCacheBits = 16;
  static constexpr std::size_t kCacheSize = std::size_t{1} << kCacheBits;
  // Index 255 of colour 0xFFFFFF: marks an empty slot (a real entry for that
  // colour is simply looked up again).
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  const std::uint32_t* palette_;
  int count_;
  std::vector<std::uint32_t> cache_;
};

}  // namespace

void ReadBitmapPixels(const Bitmap& bitmap, Pixel* out, std::int64_t capacity) {
  if (out == nullptr || bitmap.bits == nullptr || capacity <= 0) return;
  const std::int32_t width = bitmap.width;
  const MaskedFormat format(bitmap);
  // The table is built once per call so that each 16-bit pixel costs one lookup instead of three
  // channel reads.
  std::vector<Pixel> sixteen;  // every 16-bit value's word
  if (bitmap.bits_per_pixel == 16) {
    sixteen.resize(65536);
    for (std::uint32_t v = 0; v < 65536; ++v) sixteen[v] = format.Read(v);
  }
  std::int64_t written = 0;
  for (std::int32_t y = 0; y < bitmap.height && written < capacity; ++y) {
    const std::uint8_t* row = RowAt(bitmap, y);
    // Only the last row can be short: width 100 with capacity 250 reads rows of 100, 100 and 50.
    const std::int32_t count =
        static_cast<std::int32_t>(std::min<std::int64_t>(width, capacity - written));
    Pixel* dst = out + written;
    switch (bitmap.bits_per_pixel) {
      case 1:
      case 4:
      case 8: {
        const PackedIndices indices(bitmap.bits_per_pixel);
        for (std::int32_t x = 0; x < count; ++x) {
          // The palette entry's top byte is cleared so output words keep the 0x00RRGGBB form.
          dst[x] = bitmap.palette[indices.Get(row, x)] & 0xFFFFFF;
        }
        break;
      }
      case 16:
        for (std::int32_t x = 0; x < count; ++x) {
          // Stored 16-bit values are little-endian, low byte first.
          dst[x] = sixteen[row[2 * x] | std::uint32_t{row[2 * x + 1]} << 8];
        }
        break;
      case 24:
        rows::Row24To32(row, dst, count);
        break;
      case 32:
        if (format.standard32) {
          // The words are written as bytes with their top byte cleared, which equals the masked
          // read for 8-8-8 masks.
          rows::RowLow24(row, reinterpret_cast<std::uint8_t*>(dst), count);
          break;
        }
        for (std::int32_t x = 0; x < count; ++x) {
          const std::uint8_t* p = row + 4 * x;
          // Assembled low byte first, so the masks apply to the little-endian value.
          dst[x] = format.Read(p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                               std::uint32_t{p[3]} << 24);
        }
        break;
      default:
        return;
    }
    written += count;
  }
}

void WriteBitmapPixels(const Pixel* in, std::int64_t count, Bitmap& bitmap) {
  if (in == nullptr || bitmap.bits == nullptr || count <= 0) return;
  const std::int32_t width = bitmap.width;
  const MaskedFormat format(bitmap);
  PaletteMatcher matcher(bitmap);
  std::int64_t read = 0;
  for (std::int32_t y = 0; y < bitmap.height && read < count; ++y) {
    std::uint8_t* row = RowAt(bitmap, y);
    // As in reading, only the last row may be partial.
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(width, count - read));
    const Pixel* src = in + read;
    switch (bitmap.bits_per_pixel) {
      case 1:
      case 4:
      case 8: {
        const PackedIndices indices(bitmap.bits_per_pixel);
        // The top byte is dropped first so the colour fits the cache slot's low 24 bits.
        for (std::int32_t x = 0; x < n; ++x) indices.Set(row, x, matcher.Index(src[x] & 0xFFFFFF));
        break;
      }
      case 16:
        for (std::int32_t x = 0; x < n; ++x) {
          // Write scales each 8-bit level into its field; bits outside the masks come out zero.
          const std::uint32_t v = format.Write(src[x]);
          row[2 * x] = static_cast<std::uint8_t>(v);
          row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        break;
      case 24:
        rows::Row32To24(src, row, n);
        break;
      case 32:
        // With 8-8-8 masks the quantisation keeps each level and clears the rest.
        if (format.standard32) {
          rows::RowLow24(reinterpret_cast<const std::uint8_t*>(src), row, n);
          break;
        }
        for (std::int32_t x = 0; x < n; ++x) {
          const std::uint32_t v = format.Write(src[x]);
          row[4 * x] = static_cast<std::uint8_t>(v);
          row[4 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[4 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          row[4 * x + 3] = static_cast<std::uint8_t>(v >> 24);
        }
        break;
      default:
        return;
    }
    read += n;
  }
}

void GetImagePixels(std::int32_t number, Pixel* buffer) {
  const Bitmap* bitmap = ImageBitmap(number);
  if (bitmap == nullptr || buffer == nullptr) return;
  // Widened before multiplying so width * height cannot overflow 32 bits; the buffer must hold
  // that many words.
  std::int64_t capacity = std::int64_t{ImageWidth(number)} * ImageHeight(number);
  ReadBitmapPixels(*bitmap, buffer, capacity);
}

void SetImagePixels(const Pixel* buffer, std::int32_t number) {
  Bitmap* bitmap = ImageBitmap(number);
  if (bitmap == nullptr || buffer == nullptr) return;
  std::int64_t capacity = std::int64_t{ImageWidth(number)} * ImageHeight(number);
  // The same count as in GetImagePixels: a full image of words is read from the buffer.
  WriteBitmapPixels(buffer, capacity, *bitmap);
}

}  // namespace mirelight::platform
