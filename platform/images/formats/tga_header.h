// TGA's rules, beside its decoder (tga.cpp). A TGA has no signature, so its
// acceptance is its whole 18-byte header: every field must be one a TGA
// writer sets for the pictures the decoder reads, as no text or other file
// has them all by chance (a text's second byte, the colour-map type, is
// never 0 or 1).
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

inline constexpr std::size_t kTgaHeaderBytes = 18;

// Image types: truecolour, uncompressed and run-length coded.
inline constexpr std::uint8_t kTgaTruecolour = 2;
inline constexpr std::uint8_t kTgaRunLengthTruecolour = 10;

// The fields of the header.
struct TgaHeader {
  std::uint32_t id_length = 0;  // bytes of the identification field after the header
  std::uint32_t colour_map_type = 0;
  std::uint32_t image_type = 0;
  std::uint32_t map_first = 0;  // the colour map's first entry, its entries and their bits
  std::uint32_t map_length = 0;
  std::uint32_t map_entry_bits = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t depth = 0;       // bits per pixel
  std::uint32_t descriptor = 0;  // alpha bits (0-3), right origin (4), top origin (5)

  bool run_length() const { return image_type == kTgaRunLengthTruecolour; }
  bool top_origin() const { return (descriptor & 0x20) != 0; }
  bool right_origin() const { return (descriptor & 0x10) != 0; }
  int pixel_bytes() const { return static_cast<int>(depth + 7) / 8; }
};

// The header of `data` when it is a truecolour TGA the decoder reads: image
// type 2 or 10; colour-map type 0 with all the map's fields 0, or 1 with
// entries of 15, 16, 24 or 32 bits, at least one, numbered below 65536; 15,
// 16, 24 or 32 bits per pixel, of which the descriptor gives 0 as alpha bits
// or, at 16 and 32 bits, the bits left over (1 and 8); the descriptor's two
// top bits (interleaving, which no writer has used since 1989) 0; a size of
// at least 1 x 1; and the identification field and the colour map within the
// file. False otherwise.
bool ReadTgaHeader(const std::uint8_t* data, std::size_t size, TgaHeader* header);

// Where the pixel data start: after the header, the identification field
// and the colour map (which truecolour pixels do not use).
std::size_t TgaPixelDataStart(const TgaHeader& header);

}  // namespace mirelight::platform
