// Cheap looks at a file's bytes before an expensive decode. A few bytes of
// some formats can demand work or memory out of all proportion to the file
// (thousands of progressive JPEG scans, a GIF of thousands of frames, a
// metafile of absurd record counts); these walks find that in time
// proportional to the file, so that the file loader and the picture reader
// refuse it for the same limits before any library decodes it.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// Scans a JPEG may have: a progressive file needs a handful, and every scan
// costs a pass over the whole image.
inline constexpr int kMaxJpegScans = 500;

// Memory a JPEG decode may give to the coefficients of a file of more than
// one scan (a progressive file keeps those of the whole image).
inline constexpr std::int64_t kMaxJpegCoefficientBytes = std::int64_t{512} << 20;

// Records a metafile may have, the end-of-file record included.
inline constexpr std::int64_t kMaxWmfRecords = 100000;

// False when a JPEG stream (starting with its start-of-image marker) has more
// than kMaxJpegScans start-of-scan markers, or its frame announces a size the
// image store cannot hold or, with more than one scan, coefficients beyond
// kMaxJpegCoefficientBytes. Markers are found as the decoder finds them:
// segments skipped by their length, entropy-coded data and stray bytes
// skipped up to the next marker. The walk ends at the end-of-image marker, at
// a marker the decoder stops at, or at the end of the bytes.
bool JpegWithinLimits(const std::uint8_t* data, std::size_t size);

// False when an image of an icon file (type 1) that lies within the bytes
// announces, in its own bitmap or PNG header, a size the image store cannot
// hold, whichever image a reader would pick.
bool IconWithinLimits(const std::uint8_t* data, std::size_t size);

// The length of a GIF file's bytes up to the end of its first image's data:
// what a reader of the first frame needs, however many frames follow. The
// whole size when the file ends before that.
std::size_t GifFirstImageLength(const std::uint8_t* data, std::size_t size);

// False unless the records of a Windows metafile (`data` starts at its
// 18-byte header) are at least 3 words long, lie within the bytes and end
// with the end-of-file record after at most kMaxWmfRecords records, and the
// point counts of the polyline, polygon and polypolygon records fit within
// their records.
bool WmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform
