// Reading the little- and big-endian fields of a file's bytes. Every caller has
// checked that the bytes it reads lie within the file.
//
// Threads: any; no state.
#pragma once

#include <cstdint>

namespace mirelight::platform {

inline std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}

inline std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}

inline std::int32_t SignedLe16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(Le16(p));
}

inline std::int32_t SignedLe32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}

inline std::uint32_t Be16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 8 | p[1];
}

inline std::uint32_t Be32(const std::uint8_t* p) {
  return Be16(p) << 16 | Be16(p + 2);
}

}  // namespace mirelight::platform
