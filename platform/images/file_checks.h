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

// Records a metafile may have, the end-of-file record included.
inline constexpr std::int64_t kMaxWmfRecords = 100000;

// False when a JPEG stream (starting with its start-of-image marker) has more
// start-of-scan markers than MaxJpegScans allows for its frame's size (or
// than kMostJpegScans before any frame), or its frame announces a size the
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

// Records an enhanced metafile may have, its header and end-of-file included.
inline constexpr std::int64_t kMaxEmfRecords = 100000;

// False unless the records of an enhanced metafile (`data` starts at its
// header record) are whole 4-byte units of at least 8 bytes, lie within the
// bytes and end with the end-of-file record after at most kMaxEmfRecords
// records, and the point counts of the poly-records fit within them.
bool EmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size);

// The picture formats that the system picture readers hand to a decoder.
enum class PictureFormat { kNone, kGif, kBmp, kIco, kJpeg, kWmf, kEmf };

// The format of a whole picture file, once the checks of that format pass;
// kNone for any other file and for one the checks refuse. Refused are:
// a GIF, BMP or JPEG frame, or any image of an icon file, of a size the image
// store cannot hold; a BMP whose info header, pixel offset or palette lie
// past the file's end; a JPEG beyond JpegWithinLimits; a placeable metafile
// (WMF) whose key or checksum is wrong, whose metafile header or largest
// record runs past the file, whose records fail WmfRecordsWithinLimits or
// whose bounding box is empty; an enhanced metafile (EMF) whose header is not
// one, whose frame is empty or whose records fail EmfRecordsWithinLimits.
// A GIF is checked for its first frame, the only one a reader may decode
// (see GifFirstImageLength).
PictureFormat CheckPictureFile(const std::uint8_t* data, std::size_t size);

// The natural size of a placeable metafile that CheckPictureFile took: its
// bounding box at its units per inch, in HIMETRIC rounded to nearest.
void PlaceableWmfHimetricSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height);

}  // namespace mirelight::platform
