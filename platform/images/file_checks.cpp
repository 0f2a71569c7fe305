#include "platform/images/file_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap.h"

namespace mirelight::platform {
namespace {

std::uint32_t Be16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 8 | p[1];
}
std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}
std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}
std::uint32_t Be32(const std::uint8_t* p) {
  return Be16(p) << 16 | Be16(p + 2);
}
std::int32_t LeSigned32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}

// Start-of-frame markers: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// A frame component's blocks across and down (its sides in samples, rounded
// up to whole blocks) and its sampling factors.
struct ComponentBlocks {
  std::int64_t across = 0;
  std::int64_t down = 0;
  std::int64_t h = 1;
  std::int64_t v = 1;
};

// The sampling factors of a frame segment's component `c`: horizontal in the
// high nibble, vertical in the low one.
std::uint8_t Sampling(const std::uint8_t* frame, std::uint32_t c) {
  return frame[6 + 3 * c + 1];
}

// Calls visit(ComponentBlocks) for every component of a frame segment (after
// its length field), in order. False, visiting none, for a segment the
// decoder refuses.
template <typename Visit>
bool ForEachComponentBlocks(const std::uint8_t* frame, std::size_t length, Visit visit) {
  if (length < 6) return false;
  const std::int64_t height = Be16(frame + 1), width = Be16(frame + 3);
  const std::uint32_t components = frame[5];
  if (components == 0 || length < 6 + 3 * std::size_t{components}) return false;
  std::int64_t h_max = 1, v_max = 1;
  for (std::uint32_t c = 0; c < components; ++c) {
    h_max = std::max<std::int64_t>(h_max, Sampling(frame, c) >> 4);
    v_max = std::max<std::int64_t>(v_max, Sampling(frame, c) & 15);
  }
  const auto blocks = [](std::int64_t side, std::int64_t factor, std::int64_t max) {
    return ((side * factor + max - 1) / max + 7) / 8;
  };
  for (std::uint32_t c = 0; c < components; ++c) {
    const std::int64_t h = std::max(Sampling(frame, c) >> 4, 1);
    const std::int64_t v = std::max(Sampling(frame, c) & 15, 1);
    visit(ComponentBlocks{blocks(width, h, h_max), blocks(height, v, v_max), h, v});
  }
  return true;
}

// Bytes of the coefficients of a whole frame: per component its blocks,
// padded to whole MCUs, 64 coefficients of 2 bytes each. -1 for a frame
// segment the decoder refuses.
std::int64_t CoefficientBytes(const std::uint8_t* frame, std::size_t length) {
  const auto padded = [](std::int64_t blocks, std::int64_t factor) {
    return (blocks + factor - 1) / factor * factor;
  };
  std::int64_t bytes = 0;
  const bool walked = ForEachComponentBlocks(frame, length, [&](const ComponentBlocks& c) {
    bytes += padded(c.across, c.h) * padded(c.down, c.v) * 128;
  });
  return walked ? bytes : -1;
}

// Blocks of a frame's smallest component (sides rounded up, without the
// padding to whole MCUs); -1 for a frame segment the decoder refuses.
std::int64_t FewestComponentBlocks(const std::uint8_t* frame, std::size_t length) {
  std::int64_t fewest = -1;
  ForEachComponentBlocks(frame, length, [&](const ComponentBlocks& c) {
    if (fewest < 0 || c.across * c.down < fewest) fewest = c.across * c.down;
  });
  return fewest;
}

}  // namespace

int MaxJpegScans(std::int64_t width, std::int64_t height) {
  const std::int64_t pixels = std::max<std::int64_t>(1, width) * std::max<std::int64_t>(1, height);
  return static_cast<int>(
      std::clamp<std::int64_t>(kJpegScanBudget / pixels, kFewestJpegScansAllowed, kMostJpegScans));
}

bool JpegWithinLimits(const std::uint8_t* data, std::size_t size) {
  int scans = 0;
  int max_scans = kMostJpegScans;
  std::int64_t coefficient_bytes = 0;
  bool progressive = false;
  std::size_t i = 2;  // after the start-of-image marker
  while (i + 1 < size) {
    if (data[i] != 0xFF || data[i + 1] == 0xFF) {
      ++i;  // entropy-coded data, a fill byte or a stray byte
      continue;
    }
    const std::uint8_t code = data[i + 1];
    i += 2;
    // A stuffed zero, TEM and the restart markers have no segment.
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD8 || code == 0xD9) break;  // a second start of image is an error
    if (size - i < 2) break;
    const std::size_t length = Be16(data + i);
    if (length < 2) break;
    if (code == 0xDA && ++scans > max_scans) return false;
    if (IsFrameMarker(code) && coefficient_bytes == 0) {
      if (size - i < length) break;
      const std::uint8_t* frame = data + i + 2;
      if (length >= 7) {
        if (!ImageSizeAllowed(Be16(frame + 3), Be16(frame + 1))) return false;
        max_scans = MaxJpegScans(Be16(frame + 3), Be16(frame + 1));
      }
      coefficient_bytes = CoefficientBytes(frame, length - 2);
      if (coefficient_bytes < 0) break;
      progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
    }
    if (size - i < length) break;
    i += length;
  }
  return !((progressive || scans > 1) && coefficient_bytes > kMaxJpegCoefficientBytes);
}

bool JpegDataHoldsTheFrame(const std::uint8_t* data, std::size_t size) {
  std::int64_t fewest_blocks = -1;  // of the frame's smallest component
  std::uint64_t data_bytes = 0;
  bool scanning = false;
  std::size_t i = 2;  // after the start-of-image marker
  while (i + 1 < size) {
    if (data[i] != 0xFF || data[i + 1] == 0x00) {
      if (scanning) ++data_bytes;
      i += data[i] == 0xFF ? 2 : 1;  // a stuffed zero goes with its byte
      continue;
    }
    if (data[i + 1] == 0xFF) {  // a fill byte before a marker
      ++i;
      continue;
    }
    const std::uint8_t code = data[i + 1];
    i += 2;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD8 || code == 0xD9 || size - i < 2) break;
    const std::size_t length = Be16(data + i);
    if (IsFrameMarker(code) && fewest_blocks < 0) {
      if (code >= 0xC9 || length < 8 || size - i < length) return false;  // arithmetic coding
      fewest_blocks = FewestComponentBlocks(data + i + 2, length - 2);
    }
    scanning = scanning || code == 0xDA;
    if (length < 2 || size - i < length) break;
    i += length;
  }
  return fewest_blocks > 0 && scanning &&
         data_bytes * 8 >= static_cast<std::uint64_t>(fewest_blocks);
}

bool IconWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kDirectory = 6, kEntry = 16;
  constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < kDirectory) return true;
  const std::size_t count = Le16(data + 4);
  for (std::size_t e = 0; e < count && kDirectory + kEntry * (e + 1) <= size; ++e) {
    const std::size_t offset = Le32(data + kDirectory + kEntry * e + 12);
    if (offset >= size || size - offset < 24) continue;
    const std::uint8_t* image = data + offset;
    std::int64_t width = 0, height = 0;
    if (std::equal(kPngSignature, kPngSignature + 8, image)) {
      width = Be32(image + 16);
      height = Be32(image + 20);
    } else if (Le32(image) == 12) {  // OS/2 core header
      width = Le16(image + 4);
      height = Le16(image + 6) / 2;
    } else {
      // The height counts the colour rows and the mask rows.
      width = static_cast<std::int32_t>(Le32(image + 4));
      height = static_cast<std::int32_t>(Le32(image + 8)) / 2;
    }
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    if (width != 0 && height != 0 && !ImageSizeAllowed(width, height)) return false;
  }
  return true;
}

bool IconImageHoldsItsRows(const std::uint8_t* image, std::size_t bytes) {
  constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes >= 8 && std::equal(kPngSignature, kPngSignature + 8, image)) return true;
  if (bytes < 16) return false;
  const std::uint64_t header = Le32(image);
  if (header != 12 && (header < 40 || header > bytes)) return false;
  const bool core = header == 12;
  // The height counts the colour rows and the mask rows.
  const std::int64_t width = core ? Le16(image + 4) : std::abs(std::int64_t{LeSigned32(image + 4)});
  const std::int64_t height =
      (core ? Le16(image + 6) : std::abs(std::int64_t{LeSigned32(image + 8)})) / 2;
  const std::uint64_t bits = core ? Le16(image + 10) : Le16(image + 14);
  const std::uint32_t compression = core ? 0 : Le32(image + 16);
  if ((compression != 0 && compression != 3) || !ImageSizeAllowed(width, height) || bits == 0 ||
      bits > 32) {
    return true;
  }
  std::uint64_t palette = 0;
  if (bits <= 8) {
    const std::uint64_t full = std::uint64_t{1} << bits, used = core ? 0 : Le32(image + 32);
    palette = (used == 0 || used > full ? full : used) * (core ? 3 : 4);
  }
  const std::uint64_t masks = compression == 3 && header == 40 ? 12 : 0;
  const std::uint64_t rows =
      (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4 * static_cast<std::uint64_t>(height);
  return header + masks + palette + rows <= bytes;
}

bool IconEntriesWithinFile(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kDirectory = 6, kEntry = 16;
  if (size < kDirectory) return false;
  const std::size_t count = Le16(data + 4);
  if (count == 0 || (size - kDirectory) / kEntry < count) return false;
  for (std::size_t e = 0; e < count; ++e) {
    const std::uint8_t* entry = data + kDirectory + kEntry * e;
    const std::size_t bytes = Le32(entry + 8), offset = Le32(entry + 12);
    if (offset > size || bytes > size - offset || !IconImageHoldsItsRows(data + offset, bytes)) {
      return false;
    }
  }
  return true;
}

bool BmpWithinLimits(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t header = size >= 26 ? Le32(data + 14) : 0;
  const std::size_t offset = size >= 26 ? Le32(data + 10) : 0;
  if (size < 26 || header > size - 14 || offset > size) return false;
  if (header >= 40 && (size < 50 || Le32(data + 46) > size / 4)) return false;
  std::int64_t width = 0, height = 0;
  std::uint64_t bits = 0, compression = 0;
  if (header == 12) {  // OS/2 core header: 16-bit sides
    width = Le16(data + 18);
    height = Le16(data + 20);
    bits = Le16(data + 24);
  } else {
    width = LeSigned32(data + 18);
    height = LeSigned32(data + 22);
    if (height < 0) height = -height;
    bits = header >= 40 ? Le16(data + 28) : 0;
    compression = header >= 40 ? Le32(data + 30) : 0;
  }
  if (!ImageSizeAllowed(width, height)) return false;
  if (compression == 1 || compression == 2) {  // RLE8, RLE4
    constexpr std::uint64_t kDeltaBytes = 4, kRowsPerDelta = 255;
    return (size - offset) / kDeltaBytes * kRowsPerDelta + 1 >= static_cast<std::uint64_t>(height);
  }
  if (bits == 0 || bits > 32 || (compression != 0 && compression != 3 && compression != 6)) {
    return true;  // compressed otherwise, or a depth the readers refuse themselves
  }
  const std::uint64_t row = (static_cast<std::uint64_t>(width) * bits + 7) / 8;
  const std::uint64_t stride = (row + 3) / 4 * 4;
  return stride * static_cast<std::uint64_t>(height - 1) + row <= size - offset;
}

}  // namespace mirelight::platform
