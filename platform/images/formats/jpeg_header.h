// JPEG's rules, beside its decoder (jpeg.cpp): one walk over a stream's
// markers that finds, in time proportional to the file, what a few bytes can
// demand out of all proportion to it (thousands of progressive scans, the
// coefficients of a huge frame) and whether its entropy-coded data can hold
// the frame at all. The file loader's decoder and the picture readers refuse
// a file for the same limits before any library decodes it.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// Scans a JPEG may have. Every scan costs a pass over the whole image, while
// the file can keep a scan down to a few bytes, so the limit follows the
// announced size: at most kJpegScanBudget pixels passed over in all (beyond
// the 10 scans of a usual progressive file, each scan so passed over costs
// about as much as the rest of its decode), yet never fewer than
// kFewestJpegScansAllowed (encoders write a dozen at most) nor more than
// kMostJpegScans.
inline constexpr std::int64_t kJpegScanBudget = 400'000'000;
inline constexpr int kFewestJpegScansAllowed = 16;
inline constexpr int kMostJpegScans = 500;

// The scans a JPEG of width x height may have (sizes of at least 1).
int MaxJpegScans(std::int64_t width, std::int64_t height);

// Memory a JPEG decode may give to the coefficients of a file of more than
// one scan (a progressive file keeps those of the whole image).
inline constexpr std::int64_t kMaxJpegCoefficientBytes = std::int64_t{512} << 20;

// What the walk over a JPEG stream (starting with its start-of-image marker)
// found. Markers are found as the decoder finds them: segments skipped by
// their length, entropy-coded data and stray bytes skipped up to the next
// marker. The walk ends at the end-of-image marker, at a marker the decoder
// stops at, or at the end of the bytes.
struct JpegFacts {
  // False when the stream has more start-of-scan markers than MaxJpegScans
  // allows for its frame's size (or than kMostJpegScans before any frame),
  // or its frame announces a size the image store cannot hold or, with more
  // than one scan, coefficients beyond kMaxJpegCoefficientBytes.
  bool within_limits = true;
  // True when the entropy-coded data can hold the frame: every block of a
  // scan takes at least one bit of Huffman-coded data, so the data after the
  // first start-of-scan marker must hold a bit for each block of the frame's
  // smallest component. False for arithmetic coding, which can code a block
  // in less than a bit, and for a stream without frame or scan.
  bool data_hold_the_frame = false;
  // The first frame's size, 0 without one.
  std::int64_t width = 0;
  std::int64_t height = 0;
};

JpegFacts JpegFileCheck(const std::uint8_t* data, std::size_t size);

// JpegFileCheck's within_limits and data_hold_the_frame. The picture readers,
// which decode a whole picture in one call, see no JPEG that fails either.
bool JpegWithinLimits(const std::uint8_t* data, std::size_t size);
bool JpegDataHoldsTheFrame(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform
