#include "platform/images/formats/jpeg_header.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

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

bool IsProgressive(std::uint8_t frame_code) {
  return frame_code == 0xC2 || frame_code == 0xC6 || frame_code == 0xCA || frame_code == 0xCE;
}

// Arithmetic-coded frames: C9 to CF (CC, DAC, is no frame).
bool IsArithmetic(std::uint8_t frame_code) {
  return frame_code >= 0xC9;
}

// The walk's state between markers.
struct Walk {
  JpegFacts facts;
  int scans = 0;
  int max_scans = kMostJpegScans;
  bool framed = false;
  bool progressive = false;
  bool scanning = false;
  std::int64_t coefficient_bytes = 0;
  std::int64_t fewest_blocks = -1;  // of the frame's smallest component
  std::uint64_t data_bytes = 0;     // of entropy-coded data after the first scan's header
};

// Takes in the first frame segment (`length` bytes from its length field on,
// all within the file); false when the walk ends there.
bool TakeFrame(Walk& w, std::uint8_t code, const std::uint8_t* segment, std::size_t length) {
  w.framed = true;
  const std::uint8_t* frame = segment + 2;
  if (length >= 7) {
    w.facts.width = Be16(frame + 3);
    w.facts.height = Be16(frame + 1);
    if (!ImageSizeAllowed(w.facts.width, w.facts.height)) {
      w.facts.within_limits = false;
      return false;
    }
    w.max_scans = MaxJpegScans(w.facts.width, w.facts.height);
  }
  w.coefficient_bytes = CoefficientBytes(frame, length - 2);
  if (w.coefficient_bytes < 0) return false;
  w.progressive = IsProgressive(code);
  if (!IsArithmetic(code) && length >= 8)
    w.fewest_blocks = FewestComponentBlocks(frame, length - 2);
  return true;
}

// Takes in the marker segment of `code` at `i` (its length field); false
// when the walk ends there.
bool TakeSegment(Walk& w, std::uint8_t code, const std::uint8_t* data, std::size_t size,
                 std::size_t i) {
  if (size - i < 2) return false;
  const std::size_t length = Be16(data + i);
  if (length < 2) return false;
  if (code == 0xDA && ++w.scans > w.max_scans) {
    w.facts.within_limits = false;
    return false;
  }
  if (IsFrameMarker(code) && !w.framed) {
    if (size - i < length || !TakeFrame(w, code, data + i, length)) return false;
  }
  w.scanning = w.scanning || code == 0xDA;
  return size - i >= length;
}

}  // namespace

int MaxJpegScans(std::int64_t width, std::int64_t height) {
  const std::int64_t pixels = std::max<std::int64_t>(1, width) * std::max<std::int64_t>(1, height);
  return static_cast<int>(
      std::clamp<std::int64_t>(kJpegScanBudget / pixels, kFewestJpegScansAllowed, kMostJpegScans));
}

JpegFacts JpegFileCheck(const std::uint8_t* data, std::size_t size) {
  Walk w;
  std::size_t i = 2;  // after the start-of-image marker
  while (i + 1 < size) {
    if (data[i] != 0xFF || data[i + 1] == 0x00) {
      if (w.scanning) ++w.data_bytes;
      i += data[i] == 0xFF ? 2 : 1;  // a stuffed zero goes with its byte
      continue;
    }
    if (data[i + 1] == 0xFF) {  // a fill byte before a marker
      ++i;
      continue;
    }
    const std::uint8_t code = data[i + 1];
    i += 2;
    // TEM and the restart markers have no segment; a second start of image
    // is an error.
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD8 || code == 0xD9 || !TakeSegment(w, code, data, size, i)) break;
    i += Be16(data + i);
  }
  JpegFacts facts = w.facts;
  if ((w.progressive || w.scans > 1) && w.coefficient_bytes > kMaxJpegCoefficientBytes) {
    facts.within_limits = false;
  }
  facts.data_hold_the_frame = w.fewest_blocks > 0 && w.scanning &&
                              w.data_bytes * 8 >= static_cast<std::uint64_t>(w.fewest_blocks);
  return facts;
}

bool JpegWithinLimits(const std::uint8_t* data, std::size_t size) {
  return JpegFileCheck(data, size).within_limits;
}

bool JpegDataHoldsTheFrame(const std::uint8_t* data, std::size_t size) {
  return JpegFileCheck(data, size).data_hold_the_frame;
}

}  // namespace mirelight::platform
