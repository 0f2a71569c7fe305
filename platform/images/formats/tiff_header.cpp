/*
 * Recognises the first four bytes of a TIFF. The byte-order mark decides how the version word is
 * read: 42 for classic TIFF and 43 for BigTIFF.
 */
#include "platform/images/formats/tiff_header.h"

#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {

bool StartsWithTiffSignature(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return false;
  if (data[0] == 'I' && data[1] == 'I') return Le16(data + 2) == 42 || Le16(data + 2) == 43;
  if (data[0] == 'M' && data[1] == 'M') return Be16(data + 2) == 42 || Be16(data + 2) == 43;
  return false;
}

}  // namespace mirelight::platform
