// How an enhanced metafile's records map logical units to the canvas, as
// far as a walk of its records follows it: the picture frame, in device
// units, spans the canvas; the mapping mode, the window and viewport extents
// and the world transform scale the rest.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

struct EmfMapping {
  double canvas_x = 0;  // canvas fractions per device unit
  double canvas_y = 0;
  double millimetre_x = 96 / 25.4;  // device units per millimetre
  double millimetre_y = 96 / 25.4;
  std::uint32_t mode = 1;  // MM_TEXT: a logical unit is a device unit
  double window_x = 1, window_y = 1, viewport_x = 1, viewport_y = 1;
  double world = 1;  // the largest length a logical unit of the world transform becomes

  // Device units per logical unit across (or down), before the world
  // transform.
  double Page(bool across) const;

  // Follows a record of `length` bytes at `r` that sets the mapping mode (17),
  // the window or viewport extent (9, 11), scales the viewport or window
  // extent (31, 32), or sets or modifies the world transform (35, 36).
  void Follow(std::uint32_t type, const std::uint8_t* r, std::size_t length);
};

// The mapping at the start of the records of the enhanced metafile whose
// 88-byte header is at `data`: its frame is in HIMETRIC, and the reference
// device's size in pixels and in millimetres gives its units per millimetre.
EmfMapping EmfMappingOfHeader(const std::uint8_t* data);

}  // namespace mirelight::platform
