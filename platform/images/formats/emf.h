// Enhanced metafiles (EMF): a header record, then records of whole 4-byte
// units up to the end-of-file record. The system's player trusts the
// records' lengths, point counts and the offsets and sizes of the bitmaps
// they carry, and draws every record on a canvas that the header's frame
// spans.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/images/formats/wmf.h"

namespace mirelight::platform {

// Records an enhanced metafile may have, its header and end-of-file included.
inline constexpr std::int64_t kMaxEmfRecords = 100000;

// True when the bytes start with a header record's type (1).
bool IsEmf(const std::uint8_t* data, std::size_t size);

// Checks an enhanced metafile in one walk of its records, which counts their
// work as it goes. Taken when the header record holds the signature " EMF",
// announces a file within the bytes and at most kMaxEmfRecords records, and
// its frame is not empty; and the records are whole 4-byte units of at least
// 8 bytes, lie within the bytes and end with the end-of-file record after at
// most kMaxEmfRecords records; the point counts of the poly-records fit them;
// and every bitmap record (blits, device-independent bits, brushes) holds
// its fields, its bitmap's info header and palette lie within the bytes its
// offset and size give them, and its pixel data within theirs, as large as
// the info header announces.
//
// The natural size is the frame's, in HIMETRIC. The work counts what
// CheckWmf's does, blits their destination, and positions follow the frame,
// the mapping mode, the window and viewport extents and the world transform
// as the records set them, at the largest scale so far.
MetafileCheck CheckEmf(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform
