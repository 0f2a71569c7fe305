// A walk over a JPEG 2000 codestream's main header and tile-part headers
// that bounds what OpenJPEG will spend on the codestream before it decodes
// any of it.
//
// OpenJPEG sets up records for every tile, precinct and code-block that the
// headers describe, whether or not the file holds their data, and visits
// every packet. A complete codestream pays for all of them in bytes: each
// tile has a tile-part of at least kJ2kTilePartBytes and each packet (one
// per layer, component, resolution and precinct) at least one byte, so a
// codestream whose headers describe more than its bytes can hold is cut
// short or a bomb. What OpenJPEG keeps for its records is bounded apart from
// that, since a precinct of code-blocks that hold nothing costs one byte of
// file and thousands in records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/images/formats/decoder.h"

namespace mirelight::platform {

// What OpenJPEG 2.5's decoder keeps, measured on codestreams made to hold
// nothing but the records in question: for each tile and component its
// coding parameters and tile records; for each precinct of a tile its
// record and two tag trees; for each code-block its record and the ten
// segment records it starts with; for each entry of a tile's packet
// inclusion table (layers + 1 times the largest resolution count, the
// components and the largest precinct count) two bytes. The records of one
// tile are reused for the next, so the largest tile counts, not their sum.
inline constexpr std::int64_t kJ2kTileComponentBytes = 4096;
inline constexpr std::int64_t kJ2kPrecinctBytes = 700;
inline constexpr std::int64_t kJ2kCodeBlockBytes = 350;
inline constexpr std::int64_t kJ2kInclusionEntryBytes = 2;

// The most that OpenJPEG's records for one codestream may take, beside the
// samples themselves.
inline constexpr std::int64_t kMaxJ2kRecordBytes = std::int64_t{1} << 30;

// The start-of-tile marker segment and the start-of-data marker.
inline constexpr std::int64_t kJ2kTilePartBytes = 14;

// A tile-part length (the Psot of a start-of-tile segment) to present to
// OpenJPEG in place of the file's. OpenJPEG 2.5 allocates a tile-part's
// announced length before it reads the tile-part's data, and only warns
// when fewer bytes follow: a cut codestream of 198 bytes announcing 512 MiB
// cost 12.8 MiB and 0.05 s in release (the memory is never touched) but
// 0.5-1.8 s under AddressSanitizer, and a Psot of 0xFFFFFFFF reserves 4 GiB,
// which fails under an address-space limit. Presented as one byte more than
// the file holds, the tile-part costs what the file holds, and OpenJPEG
// reads the same bytes and finds the tile-part cut short as before. Over
// every cut of 10 legitimate codestreams (one tile, tiles, tile-parts by
// resolution and by layer) the decoded samples are the same, but where the
// cut leaves a tile-part no byte of data: OpenJPEG then decodes that tile
// from its uninitialised buffer, whatever its length (valgrind), and the
// tile is not among the rows the file holds.
struct TilePartLength {
  std::size_t at = 0;  // where the Psot lies in the file; 0 for none
  // One more than the bytes from the segment to the file's end, and no less
  // than kJ2kTilePartBytes (as OpenJPEG refuses a shorter tile-part).
  std::uint32_t length = 0;
};

struct CodestreamWalk {
  Verdict verdict = Verdict::kDamaged;
  // With kTaken: the picture's rows covered by tiles whose packet data start
  // within the file (the first run of whole rows of such tiles).
  RowSpan rows;
  // With kTaken: the tile-part whose length runs past the end of the file.
  // It is the last that OpenJPEG reads, as it finds each tile-part from the
  // length of the one before.
  TilePartLength cut_tile_part;
};

// Walks the codestream `data` (which starts with the start-of-codestream and
// size markers) as OpenJPEG reads it: the main header's marker segments up
// to the first tile-part, then the tile-parts one after the other by their
// lengths, each one's header up to its data. The verdict is kDamaged for a
// header that OpenJPEG refuses or that does not describe 3 or 4 components,
// kOverLimit for a size the image store cannot hold, for tiles and packets
// (as the main header and each tile's own headers code them) that need more
// bytes than follow the main header (with its packed packet headers), and
// for records beyond kMaxJ2kRecordBytes; otherwise kTaken.
CodestreamWalk WalkCodestream(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform
