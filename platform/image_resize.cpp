/*
 * Resamples an image's pixels to a new width and height, either with a separable
 * Mitchell-Netravali cubic filter or by exact area averaging. ResizeImage reads the stored bitmap
 * into a buffer of 32-bit words and sends 32-bit bitmaps down the Mitchell path and every other
 * depth down the area path. It then writes the result into a new bitmap with the same depth, masks
 * and palette, and stores that bitmap under the same number. Both resamplers first work out the
 * weights of each destination position along each axis (MitchellTaps, AreaSpans). They refuse any
 * size the store cannot hold, including the Mitchell row pass's intermediate image.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image_store.h"

namespace mirelight::platform {

namespace {

using PixelBuffer = std::unique_ptr<Pixel, void (*)(Pixel*)>;

// Mitchell-Netravali cubic with B = C = 1/3.
double MitchellWeight(double x) {
  constexpr double B = 1.0 / 3.0;
  constexpr double C = 1.0 / 3.0;
  // The kernel is symmetric and is nonzero only for |x| < 2. For example, weight(0) = 16/18 and
  // weight(1) = 1/18. It dips below zero between 1 and 2, so filtered levels can overshoot 0..255.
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

// The taps of one destination position of a one-dimensional pass.
struct Taps {
  std::int32_t first = 0;
  std::vector<double> weights;
};

// For each destination pixel, gives the source pixels within the kernel's reach and their weights.
// The weights are normalised to sum to 1, so a flat colour stays flat even where the image edge
// clips taps. Example, 4 pixels reduced to 2: scale is 0.5 and radius is 4. Pixel 0 centres at
// source 0.5 and takes sources 0..3 at kernel arguments -0.25, 0.25, 0.75 and 1.25.
std::vector<Taps> MitchellTaps(std::int32_t source_length, std::int32_t length) {
  const double scale = static_cast<double>(length) / source_length;
  const double squeeze = std::min(scale, 1.0);  // stretches the filter when reducing
  const double radius = 2.0 / squeeze;
  std::vector<Taps> taps(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) {
    // Maps the destination pixel's centre back into source coordinates, so that the outer edges of
    // both images coincide.
    const double centre = (i + 0.5) / scale - 0.5;
    std::int32_t first = static_cast<std::int32_t>(std::ceil(centre - radius));
    std::int32_t last = static_cast<std::int32_t>(std::floor(centre + radius));
    first = std::max(first, 0);
    last = std::min(last, source_length - 1);
    Taps& t = taps[static_cast<std::size_t>(i)];
    double sum = 0.0;
    for (std::int32_t j = first; j <= last; ++j) {
      double w = MitchellWeight((j - centre) * squeeze);
      t.weights.push_back(w);
      sum += w;
    }
    if (t.weights.empty() || sum <= 0.0) {
      // Unreachable for sane sizes; fall back to the nearest source pixel.
      t.first = std::clamp(static_cast<std::int32_t>(std::lround(centre)), 0, source_length - 1);
      t.weights.assign(1, 1.0);
      continue;
    }
    t.first = first;
    for (double& w : t.weights) w /= sum;
  }
  return taps;
}

// Forms a weighted sum of each of the four bytes separately over the taps, stepping `step` words
// between taps (1 along a row, the row width down a column). Each level is then rounded half up
// and clamped, because the kernel's negative lobes can push it outside 0..255.
Pixel FilterWord(const Taps& taps, const Pixel* source, std::ptrdiff_t step) {
  double channel[4] = {0, 0, 0, 0};
  const Pixel* p = source + taps.first * step;
  for (double w : taps.weights) {
    for (int b = 0; b < 4; ++b) channel[b] += w * static_cast<double>(*p >> (8 * b) & 0xFF);
    p += step;
  }
  Pixel word = 0;
  for (int b = 0; b < 4; ++b) {
    double level = std::clamp(std::floor(channel[b] + 0.5), 0.0, 255.0);
    word |= static_cast<Pixel>(level) << (8 * b);
  }
  return word;
}

// Source pixel j covers [j * length, (j + 1) * length) and destination pixel i
// covers [i * source_length, (i + 1) * source_length) on a common integer axis.
struct Span {
  std::int32_t first = 0;
  std::vector<std::int64_t> overlaps;  // sum to source_length
};

// Products are formed in 64 bits. Example, 3 source pixels to 2: destination 0 covers [0, 3) and
// takes source 0 with overlap 2 and source 1 with overlap 1. Destination 1 covers [3, 6) and takes
// source 1 with 1 and source 2 with 2.
std::vector<Span> AreaSpans(std::int32_t source_length, std::int32_t length) {
  std::vector<Span> spans(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) {
    std::int64_t begin = std::int64_t{i} * source_length;
    std::int64_t end = begin + source_length;
    std::int64_t first = begin / length;
    std::int64_t last = (end - 1) / length;
    Span& s = spans[static_cast<std::size_t>(i)];
    s.first = static_cast<std::int32_t>(first);
    for (std::int64_t j = first; j <= last; ++j) {
      std::int64_t lo = std::max(begin, j * length);
      std::int64_t hi = std::min(end, (j + 1) * length);
      s.overlaps.push_back(hi - lo);
    }
  }
  return spans;
}

// Both images, and the intermediate image of the row pass (width x
// source_height), must be sizes the store allows.
bool SidesValid(std::int32_t source_width, std::int32_t source_height, std::int32_t width,
                std::int32_t height) {
  return ImageSizeAllowed(source_width, source_height) && ImageSizeAllowed(width, height) &&
         ImageSizeAllowed(width, source_height);
}

}  // namespace

bool ResampleMitchell(const Pixel* source, std::int32_t source_width, std::int32_t source_height,
                      Pixel* destination, std::int32_t width, std::int32_t height) {
  if (!SidesValid(source_width, source_height, width, height)) return false;
  const std::size_t sw = static_cast<std::size_t>(source_width);
  const std::size_t dw = static_cast<std::size_t>(width);

  // Rows: source_width -> width, for every source row.
  PixelBuffer across(nullptr, FreePixelBuffer);
  // When the width is unchanged, the row pass is skipped and the column pass reads the source
  // directly.
  const Pixel* rows = source;
  if (width != source_width) {
    across.reset(AllocatePixelBuffer(PixelBufferBytes(width, source_height)));
    if (across == nullptr) return false;
    const std::vector<Taps> taps = MitchellTaps(source_width, width);
    for (std::int32_t y = 0; y < source_height; ++y) {
      const Pixel* in = source + static_cast<std::size_t>(y) * sw;
      Pixel* out = across.get() + static_cast<std::size_t>(y) * dw;
      for (std::int32_t x = 0; x < width; ++x) out[x] = FilterWord(taps[x], in, 1);
    }
    rows = across.get();
  }

  // Columns: source_height -> height.
  if (height == source_height) {
    // Only the rows were resized, or nothing was, so the row-pass output (or the source itself) is
    // copied as it stands.
    std::memcpy(destination, rows, dw * static_cast<std::size_t>(height) * sizeof(Pixel));
    return true;
  }
  const std::vector<Taps> taps = MitchellTaps(source_height, height);
  for (std::int32_t y = 0; y < height; ++y) {
    Pixel* out = destination + static_cast<std::size_t>(y) * dw;
    for (std::int32_t x = 0; x < width; ++x) {
      // The column pass uses the same filter, stepping one destination row width between the taps
      // of column x.
      out[x] = FilterWord(taps[y], rows + x, static_cast<std::ptrdiff_t>(dw));
    }
  }
  return true;
}

bool ResampleAverage(const Pixel* source, std::int32_t source_width, std::int32_t source_height,
                     Pixel* destination, std::int32_t width, std::int32_t height) {
  if (!SidesValid(source_width, source_height, width, height)) return false;
  const std::size_t sw = static_cast<std::size_t>(source_width);
  const std::size_t dw = static_cast<std::size_t>(width);
  const std::vector<Span> across = AreaSpans(source_width, width);
  const std::vector<Span> down = AreaSpans(source_height, height);
  // A destination pixel's weights wx * wy add up to source_width * source_height, because its
  // overlaps across sum to source_width and down to source_height. Dividing by this total
  // therefore gives the mean.
  const std::uint64_t total = std::uint64_t{static_cast<std::uint32_t>(source_width)} *
                              static_cast<std::uint32_t>(source_height);

  // One destination row at a time: the overlap-weighted sums of the source
  // rows it covers (at most 255 * 32767 * 32767 per channel).
  std::vector<std::uint64_t> sums(dw * 3);
  for (std::int32_t y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const Span& rows = down[static_cast<std::size_t>(y)];
    for (std::size_t k = 0; k < rows.overlaps.size(); ++k) {
      const Pixel* in = source + (static_cast<std::size_t>(rows.first) + k) * sw;
      const std::uint64_t wy = static_cast<std::uint64_t>(rows.overlaps[k]);
      for (std::int32_t x = 0; x < width; ++x) {
        const Span& s = across[static_cast<std::size_t>(x)];
        std::uint64_t r = 0, g = 0, b = 0;
        for (std::size_t i = 0; i < s.overlaps.size(); ++i) {
          const Pixel p = in[static_cast<std::size_t>(s.first) + i];
          const std::uint64_t wx = static_cast<std::uint64_t>(s.overlaps[i]);
          r += wx * (p >> 16 & 0xFF);
          g += wx * (p >> 8 & 0xFF);
          b += wx * (p & 0xFF);
        }
        sums[3 * x] += wy * r;
        sums[3 * x + 1] += wy * g;
        sums[3 * x + 2] += wy * b;
      }
    }
    Pixel* out = destination + static_cast<std::size_t>(y) * dw;
    for (std::int32_t x = 0; x < width; ++x) {
      Pixel word = 0;
      for (int c = 0; c < 3; ++c) {
        // Example: with total 6, a sum of 9 (a mean of 1.5) gives (18 + 6) / 12 = 2.
        const std::uint64_t level = (2 * sums[3 * x + c] + total) / (2 * total);  // half up
        // Only red, green and blue are averaged; the top byte of each output word stays 0.
        word |= static_cast<Pixel>(level) << (16 - 8 * c);
      }
      out[x] = word;
    }
  }
  return true;
}

bool ResizeImage(std::int32_t number, std::int32_t width, std::int32_t height) {
  const Bitmap* old_bitmap = ImageBitmap(number);
  if (old_bitmap == nullptr || !ImageSizeAllowed(width, height)) return false;
  const Bitmap& old = *old_bitmap;

  // The copy takes over the old channel masks and palette, replacing the defaults that NewBitmap
  // set.
  std::unique_ptr<Bitmap> resized = NewBitmap(width, height, old.bits_per_pixel);
  if (resized == nullptr) return false;
  resized->red_mask = old.red_mask;
  resized->green_mask = old.green_mask;
  resized->blue_mask = old.blue_mask;
  std::memcpy(resized->palette, old.palette, sizeof old.palette);
  resized->palette_size = old.palette_size;

  PixelBuffer source(AllocatePixelBuffer(PixelBufferBytes(old.width, old.height)), FreePixelBuffer);
  PixelBuffer result(AllocatePixelBuffer(PixelBufferBytes(width, height)), FreePixelBuffer);
  if (source == nullptr || result == nullptr) return false;

  bool done;
  const bool byte_channels =
      old.red_mask == 0xFF0000 && old.green_mask == 0xFF00 && old.blue_mask == 0xFF;
  // Rows are copied raw into a top-down word buffer. Bottom-up storage is reversed on the way in
  // and reversed again on the way out.
  if (old.bits_per_pixel == 32 && byte_channels) {
    // Every byte of the word, the top one included, is filtered.
    for (std::int32_t y = 0; y < old.height; ++y) {
      std::int32_t row = old.bottom_up ? old.height - 1 - y : y;
      std::memcpy(source.get() + std::int64_t{y} * old.width,
                  old.bits.get() + std::int64_t{row} * old.stride,
                  static_cast<std::size_t>(old.width) * 4);
    }
    done = ResampleMitchell(source.get(), old.width, old.height, result.get(), width, height);
    for (std::int32_t y = 0; y < height; ++y) {
      std::int32_t row = height - 1 - y;  // NewBitmap is bottom-up
      std::memcpy(resized->bits.get() + std::int64_t{row} * resized->stride,
                  result.get() + std::int64_t{y} * width, static_cast<std::size_t>(width) * 4);
    }
  } else {
    ReadBitmapPixels(old, source.get(), std::int64_t{old.width} * old.height);
    // Other 32-bit layouts keep all four bytes through the Mitchell filter. Every other depth is
    // area-averaged, which yields only red, green and blue.
    done = old.bits_per_pixel == 32
               ? ResampleMitchell(source.get(), old.width, old.height, result.get(), width, height)
               : ResampleAverage(source.get(), old.width, old.height, result.get(), width, height);
    WriteBitmapPixels(result.get(), std::int64_t{width} * height, *resized);
  }

  // A failed resample discards the new bitmap, so the stored image is left as it was.
  if (!done) return false;
  // The depth already recorded for the number is passed on, so a resize keeps that recorded depth
  // rather than the bitmap's own.
  const std::int32_t depth = ImageDepth(number);
  return StoreImage(number, std::move(resized), depth) != nullptr;
}

}  // namespace mirelight::platform
