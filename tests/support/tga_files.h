// TGA files made on the spot for the front end's tests: the image store's own
// reader takes them, and no library is needed to write them.
#pragma once

#include <cstdint>
#include <vector>

namespace mirelight::testing {

// The 18-byte header of a top-down 24-bit truecolour TGA, uncompressed or
// run-length encoded.
inline std::vector<std::uint8_t> TgaHeader(int width, int height, bool run_length) {
  constexpr std::uint8_t kTrueColour = 2, kRunLengthTrueColour = 10, kTopDown = 0x20;
  std::vector<std::uint8_t> file = {
      0, 0, run_length ? kRunLengthTrueColour : kTrueColour, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const int side : {width, height}) {
    file.push_back(static_cast<std::uint8_t>(side & 0xFF));
    file.push_back(static_cast<std::uint8_t>(side >> 8));
  }
  file.push_back(24);
  file.push_back(kTopDown);
  return file;
}

// An uncompressed 24-bit TGA of 0x00RRGGBB words, top row first.
inline std::vector<std::uint8_t> EncodeTga(const std::vector<std::uint32_t>& pixels, int width,
                                           int height) {
  std::vector<std::uint8_t> file = TgaHeader(width, height, false);
  for (const std::uint32_t pixel : pixels) {
    for (const int shift : {0, 8, 16}) file.push_back(static_cast<std::uint8_t>(pixel >> shift));
  }
  return file;
}

// A run-length TGA of one grey level, every row in runs of its own: a large
// picture whose every row the data really hold, in a few bytes per 128 pixels.
inline std::vector<std::uint8_t> EncodeUniformRleTga(int width, int height, std::uint8_t level) {
  std::vector<std::uint8_t> file = TgaHeader(width, height, true);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 128) {
      const int run = width - x < 128 ? width - x : 128;
      file.insert(file.end(), {static_cast<std::uint8_t>(0x80 | (run - 1)), level, level, level});
    }
  }
  return file;
}

}  // namespace mirelight::testing
