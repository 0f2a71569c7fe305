// Generated random-dot autostereograms and random words for tests and
// benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirelight::testing {

// A small deterministic generator (xorshift), so fixtures are the same on
// every machine and run.
struct DotRandom {
  std::uint32_t state;
  explicit DotRandom(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// `count` words from DotRandom(seed), top bytes set too.
inline std::vector<std::uint32_t> RandomWords(std::size_t count, std::uint32_t seed) {
  DotRandom random(seed);
  std::vector<std::uint32_t> words(count);
  for (std::uint32_t& w : words) w = random.Next();
  return words;
}

// A rectangle of the hidden shape, in pixels.
struct Patch {
  int x0, y0, x1, y1;  // x1, y1 exclusive
  bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// How the random dots are coloured.
enum class Dots { kColour, kGrey, kBlackWhite };

// A width x height random-dot stereogram that repeats every `period` pixels,
// except inside `patch`, where the pattern repeats every `period - depth`
// pixels. Each word is 0x00RRGGBB.
inline std::vector<std::uint32_t> MakeStereogram(int width, int height, int period, Patch patch,
                                                 int depth, std::uint32_t seed,
                                                 Dots dots = Dots::kColour) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  DotRandom random(seed);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const int separation = patch.Contains(x, y) ? period - depth : period;
      if (x < separation) {
        const std::uint32_t r = random.Next();
        switch (dots) {
          case Dots::kColour:
            row[x] = r & 0xFFFFFFu;
            break;
          case Dots::kGrey:
            row[x] = (r & 0xFFu) * 0x010101u;
            break;
          case Dots::kBlackWhite:
            row[x] = (r >> 31) ? 0xFFFFFFu : 0u;
            break;
        }
      } else {
        row[x] = row[x - separation];
      }
    }
  }
  return pixels;
}

}  // namespace mirelight::testing
