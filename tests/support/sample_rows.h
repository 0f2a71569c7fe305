// Rows that the tests of row kernels try every version on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace mirelight::testing {

// `count` bytes of a fixed random sequence chosen by `seed`.
inline std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Widths around every vector length and its tails, and a long row.
inline const std::vector<int> kRowWidths = [] {
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  widths.push_back(1001);
  return widths;
}();

}  // namespace mirelight::testing
