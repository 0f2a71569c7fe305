// The bitmaps that metafile records carry (blits, stretched and
// device-independent bitmaps, pattern brushes): what their headers announce
// must lie within the bytes the record gives them, since the system's drawing
// code reads the palette and the rows as the header sizes them.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// Bytes of a palette entry: RGB quads, or 16-bit indices into the selected
// palette (a usage of DIB_PAL_COLORS, 1).
std::size_t PaletteEntryBytes(std::uint32_t usage);

// True when a device-independent bitmap's info header (as ParseDibHeader,
// bmp_header.h, reads it) and its colour masks and palette lie within the
// `head_bytes` bytes at `head`, and its pixel data within `bits_bytes`:
// the rows as the header sizes them (`scans` of them when at least 0, else
// its whole height), uncompressed or with bit fields; the announced image
// size when compressed.
bool DibWithin(const std::uint8_t* head, std::size_t head_bytes, std::size_t bits_bytes,
               std::size_t palette_entry, std::int64_t scans);

// The same for a bitmap packed in `bytes`: info header, palette, then the
// rows.
bool PackedDibWithin(const std::uint8_t* dib, std::size_t bytes, std::size_t palette_entry,
                     std::int64_t scans);

// True when a device-dependent bitmap of a Windows metafile (type, width,
// height, bytes per row, planes, bits per pixel, then the rows) lies within
// `bytes`.
bool OldBitmapWithin(const std::uint8_t* bitmap, std::size_t bytes);

}  // namespace mirelight::platform
