// Cheap looks at a file's bytes before an expensive decode. A few bytes of
// some formats can demand work or memory out of all proportion to the file
// (thousands of progressive JPEG scans, icon images that announce pixels the
// file does not hold); these walks find that in time proportional to the
// file, so that the file loader and the picture reader refuse it for the
// same limits before any library decodes it.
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

// False when a JPEG stream (starting with its start-of-image marker) has more
// start-of-scan markers than MaxJpegScans allows for its frame's size (or
// than kMostJpegScans before any frame), or its frame announces a size the
// image store cannot hold or, with more than one scan, coefficients beyond
// kMaxJpegCoefficientBytes. Markers are found as the decoder finds them:
// segments skipped by their length, entropy-coded data and stray bytes
// skipped up to the next marker. The walk ends at the end-of-image marker, at
// a marker the decoder stops at, or at the end of the bytes.
bool JpegWithinLimits(const std::uint8_t* data, std::size_t size);

// True when a JPEG stream's entropy-coded data can hold its frame: every
// block of a scan takes at least one bit of Huffman-coded data, so the data
// after the first start-of-scan marker must hold a bit for each block of the
// frame's smallest component. False for arithmetic coding, which can code a
// block in less than a bit, and for a stream without frame or scan. The
// picture readers, which decode a whole picture in one call, see no JPEG
// that fails it.
bool JpegDataHoldsTheFrame(const std::uint8_t* data, std::size_t size);

// False when an image of an icon file (type 1) that lies within the bytes
// announces, in its own bitmap or PNG header, a size the image store cannot
// hold, whichever image a reader would pick.
bool IconWithinLimits(const std::uint8_t* data, std::size_t size);

// True unless an icon image of `bytes` bytes, a bitmap uncompressed or with
// bit fields, announces more colour rows than it holds. PNG images and other
// compressions are their decoders' to refuse, and so are sizes and depths
// that no reader takes.
bool IconImageHoldsItsRows(const std::uint8_t* image, std::size_t bytes);

// False unless an icon file's directory holds at least one entry and lies
// within the bytes, every entry's image lies within them, and every bitmap
// image (uncompressed or bit fields) holds the colour rows its header
// announces. Readers walk the directory and allocate an image for its header
// before they find the pixels missing.
bool IconEntriesWithinFile(const std::uint8_t* data, std::size_t size);

// False unless a bitmap file's announced parts that a decoder allocates
// before it reads them (info header, palette, the gap up to the pixels) lie
// within the file, its size fits the store, its uncompressed rows (plain or
// with bit fields) lie within the file, the last row's padding aside, and
// its run-length data are long enough to reach its top row (a delta, 4
// bytes, moves up 255 rows at most).
bool BmpWithinLimits(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform
