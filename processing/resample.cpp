#include "processing/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "processing/resample_kernels.h"

namespace mirelight::resample {

namespace {

using PixelBuffer = std::unique_ptr<Pixel, void (*)(Pixel*)>;

// Mitchell-Netravali cubic with B = C = 1/3.
double MitchellWeight(double x) {
  constexpr double B = 1.0 / 3.0;
  constexpr double C = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1.0) {
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  }
  if (x < 2.0) {
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  }
  return 0.0;
}

// The taps of every destination position of a one-dimensional pass:
// position i sums counts[i] source positions from firsts[i] on, with the next
// counts[i] entries of `weights` (those of all positions follow one another).
struct Filter {
  std::vector<std::int32_t> firsts;
  std::vector<std::int32_t> counts;
  std::vector<double> weights;
};

Filter MitchellFilter(std::int32_t source_length, std::int32_t length) {
  const double scale = static_cast<double>(length) / source_length;
  const double squeeze = std::min(scale, 1.0);  // stretches the filter when reducing
  const double radius = 2.0 / squeeze;
  Filter filter;
  filter.firsts.resize(static_cast<std::size_t>(length));
  filter.counts.resize(static_cast<std::size_t>(length));
  std::vector<double> taps;
  for (std::int32_t i = 0; i < length; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    std::int32_t first = static_cast<std::int32_t>(std::ceil(centre - radius));
    std::int32_t last = static_cast<std::int32_t>(std::floor(centre + radius));
    first = std::max(first, 0);
    last = std::min(last, source_length - 1);
    taps.clear();
    double sum = 0.0;
    for (std::int32_t j = first; j <= last; ++j) {
      double w = MitchellWeight((j - centre) * squeeze);
      taps.push_back(w);
      sum += w;
    }
    if (taps.empty() || sum <= 0.0) {
      // Unreachable for sane sizes; fall back to the nearest source pixel.
      first = std::clamp(static_cast<std::int32_t>(std::lround(centre)), 0, source_length - 1);
      taps.assign(1, 1.0);
      sum = 1.0;
    }
    filter.firsts[static_cast<std::size_t>(i)] = first;
    filter.counts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(taps.size());
    for (double w : taps) filter.weights.push_back(w / sum);
  }
  return filter;
}

// Source pixel j covers [j * length, (j + 1) * length) and destination pixel i
// covers [i * source_length, (i + 1) * source_length) on a common integer
// axis; the weights are the overlaps (each at most 32767, summing to
// source_length per destination pixel).
struct Spans {
  std::vector<std::int32_t> firsts;
  std::vector<std::int32_t> counts;
  std::vector<std::uint32_t> overlaps;
};

Spans AreaSpans(std::int32_t source_length, std::int32_t length) {
  Spans spans;
  spans.firsts.resize(static_cast<std::size_t>(length));
  spans.counts.resize(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) {
    const std::int64_t begin = std::int64_t{i} * source_length;
    const std::int64_t end = begin + source_length;
    const std::int64_t first = begin / length;
    const std::int64_t last = (end - 1) / length;
    spans.firsts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(first);
    spans.counts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(last - first + 1);
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int64_t lo = std::max(begin, j * length);
      const std::int64_t hi = std::min(end, (j + 1) * length);
      spans.overlaps.push_back(static_cast<std::uint32_t>(hi - lo));
    }
  }
  return spans;
}

// Sides of 1 to kMaxResampleSide whose pixel buffer stays below 2^31 bytes.
bool SizeFits(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > kMaxResampleSide || height > kMaxResampleSide)
    return false;
  return width * height * 4 < (std::int64_t{1} << 31);
}

// Both images, and the intermediate image of the row pass (width x
// source_height), must fit.
bool SidesValid(std::int32_t source_width, std::int32_t source_height, std::int32_t width,
                std::int32_t height) {
  return SizeFits(source_width, source_height) && SizeFits(width, height) &&
         SizeFits(width, source_height);
}

}  // namespace

Plane WordPlane(const Pixel* pixels, std::int32_t width) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<Pixel*>(pixels)),
          static_cast<std::ptrdiff_t>(width) * 4};
}

bool MitchellPlanes(Plane source, std::int32_t source_width, std::int32_t source_height,
                    Plane destination, std::int32_t width, std::int32_t height) {
  if (!SidesValid(source_width, source_height, width, height)) return false;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;

  // Rows: source_width -> width, for every source row.
  PixelBuffer across(nullptr, FreePixelBuffer);
  Plane mid = source;
  if (width != source_width) {
    across.reset(AllocatePixelBuffer(PixelBufferBytes(width, source_height)));
    if (across == nullptr) return false;
    mid = WordPlane(across.get(), width);
    const Filter f = MitchellFilter(source_width, width);
    for (std::int32_t y = 0; y < source_height; ++y) {
      FilterRow4(source.Row(y), f.firsts.data(), f.counts.data(), f.weights.data(), width,
                 mid.Row(y));
    }
  }

  // Columns: source_height -> height, one destination row at a time from the
  // rows it covers.
  if (height == source_height) {
    for (std::int32_t y = 0; y < height; ++y)
      std::memcpy(destination.Row(y), mid.Row(y), row_bytes);
    return true;
  }
  const Filter f = MitchellFilter(source_height, height);
  std::vector<const std::uint8_t*> taps(
      static_cast<std::size_t>(*std::max_element(f.counts.begin(), f.counts.end())));
  const double* weight = f.weights.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t first = f.firsts[static_cast<std::size_t>(y)];
    const std::int32_t count = f.counts[static_cast<std::size_t>(y)];
    for (std::int32_t k = 0; k < count; ++k) taps[static_cast<std::size_t>(k)] = mid.Row(first + k);
    FilterRows(taps.data(), weight, count, static_cast<std::int32_t>(row_bytes),
               destination.Row(y));
    weight += count;
  }
  return true;
}

bool AveragePlanes(Plane source, std::int32_t source_width, std::int32_t source_height,
                   Plane destination, std::int32_t width, std::int32_t height, int bytes) {
  if (!SidesValid(source_width, source_height, width, height)) return false;
  const Spans across = AreaSpans(source_width, width);
  const Spans down = AreaSpans(source_height, height);
  const AcrossTaps across_taps =
      PairTaps(across.firsts.data(), across.counts.data(), across.overlaps.data(), width, bytes);
  const std::uint64_t total = std::uint64_t{static_cast<std::uint32_t>(source_width)} *
                              static_cast<std::uint32_t>(source_height);
  const std::int32_t source_bytes = source_width * bytes;

  // Two destination rows at a time (the last alone for an odd height): for
  // each the overlap-weighted column sums of the source rows it covers (at
  // most 255 * 32767 each), then the weighted sums of those across (at most
  // 255 * 32767 * 32767), both rows in one pass.
  std::vector<std::uint32_t> columns[2];
  for (std::vector<std::uint32_t>& sums : columns) {
    sums.resize(static_cast<std::size_t>(source_bytes) + 1);  // one spare
  }
  std::vector<const std::uint8_t*> covered(
      static_cast<std::size_t>(*std::max_element(down.counts.begin(), down.counts.end())));
  const std::uint32_t* wy = down.overlaps.data();
  // One past the last source row that destination row y covers.
  auto end_row = [&](std::int32_t y) {
    return down.firsts[static_cast<std::size_t>(y)] + down.counts[static_cast<std::size_t>(y)];
  };
  for (std::int32_t y = 0; y < height; y += 2) {
    const std::int32_t pair = std::min(2, height - y);
    for (std::int32_t r = 0; r < pair; ++r) {
      const std::int32_t first_row = down.firsts[static_cast<std::size_t>(y + r)];
      const std::int32_t count = down.counts[static_cast<std::size_t>(y + r)];
      for (std::int32_t k = 0; k < count; ++k) {
        covered[static_cast<std::size_t>(k)] = source.Row(first_row + k);
      }
      SumRows(covered.data(), wy, count, source_bytes, columns[r].data());
      wy += count;
    }
    // The pass across works on the column sums alone and leaves the memory
    // idle: meanwhile it fetches the rows that the next two destination rows
    // add.
    const std::uint8_t* upcoming = nullptr;
    const std::uint8_t* upcoming_end = nullptr;
    if (y + pair < height) {
      const std::int32_t from =
          std::max(end_row(y + pair - 1), down.firsts[static_cast<std::size_t>(y + pair)]);
      const std::int32_t to = end_row(std::min(y + pair + 1, height - 1)) - 1;
      if (from <= to) {
        upcoming = std::min(source.Row(from), source.Row(to));
        upcoming_end = std::max(source.Row(from), source.Row(to)) + source_bytes;
      }
    }
    AverageAcross(columns[0].data(), bytes, across_taps, width, total, destination.Row(y),
                  pair == 2 ? columns[1].data() : nullptr,
                  pair == 2 ? destination.Row(y + 1) : nullptr, upcoming, upcoming_end);
  }
  return true;
}

}  // namespace mirelight::resample

namespace mirelight {

bool ResampleMitchell(const Pixel* source, std::int32_t source_width, std::int32_t source_height,
                      Pixel* destination, std::int32_t width, std::int32_t height) {
  return resample::MitchellPlanes(resample::WordPlane(source, source_width), source_width,
                                  source_height, resample::WordPlane(destination, width), width,
                                  height);
}

bool ResampleAverage(const Pixel* source, std::int32_t source_width, std::int32_t source_height,
                     Pixel* destination, std::int32_t width, std::int32_t height) {
  return resample::AveragePlanes(resample::WordPlane(source, source_width), source_width,
                                 source_height, resample::WordPlane(destination, width), width,
                                 height, 4);
}

}  // namespace mirelight
