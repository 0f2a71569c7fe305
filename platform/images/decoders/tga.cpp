// TGA: uncompressed (type 2) and run-length (type 10) truecolour pictures of
// 16, 24 or 32 bits per pixel, delivered as 24-bit blue, green, red.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/images/decoders/decoder.h"

namespace mirelight::platform {

namespace {

constexpr int kHeaderSize = 18;

struct TgaState {
  std::uint8_t header[kHeaderSize];
};

std::uint32_t U16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}

}  // namespace

namespace tga {

Verdict Accept(DecodeJob& job) {
  if (job.size < kHeaderSize) return Verdict::kNotMine;
  const std::uint8_t* header = job.data;
  if (header[2] != 2 && header[2] != 10) return Verdict::kNotMine;
  auto* state = new TgaState;
  std::memcpy(state->header, header, kHeaderSize);
  job.state = state;
  job.width = static_cast<std::int32_t>(U16(header + 12));
  job.height = static_cast<std::int32_t>(U16(header + 14));
  job.bits_per_pixel = 24;
  return Verdict::kTaken;
}

// Reads source pixels one at a time from `data`, through run-length packets
// when the picture is compressed. Packets may run on from one row into the
// next.
class PixelReader {
 public:
  PixelReader(const std::uint8_t* data, std::size_t size, int bytes, bool compressed)
      : data_(data),
        size_(size),
        bytes_(static_cast<std::size_t>(bytes)),
        compressed_(compressed) {}

  // False at the end of the data.
  bool Next(std::uint8_t* out) {
    if (!compressed_) return Read(out, bytes_);
    if (left_ == 0) {
      std::uint8_t header;
      if (!Read(&header, 1)) return false;
      left_ = (header & 0x7F) + 1;
      repeat_ = (header & 0x80) != 0;
      if (repeat_ && !Read(value_, bytes_)) return false;
    }
    --left_;
    if (repeat_) {
      std::memcpy(out, value_, bytes_);
      return true;
    }
    return Read(out, bytes_);
  }

 private:
  bool Read(std::uint8_t* out, std::size_t count) {
    if (size_ < count) return false;
    std::memcpy(out, data_, count);
    data_ += count;
    size_ -= count;
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t bytes_;
  bool compressed_;
  int left_ = 0;
  bool repeat_ = false;
  std::uint8_t value_[4] = {};
};

namespace {

void ToBgr(const std::uint8_t* in, int bytes, std::uint8_t* out) {
  if (bytes == 2) {
    // A RRRRR GGGGG BBBBB, little-endian; five bits widened by repeating their top.
    const std::uint32_t v = U16(in);
    const std::uint32_t r = v >> 10 & 0x1F, g = v >> 5 & 0x1F, b = v & 0x1F;
    out[0] = static_cast<std::uint8_t>(b << 3 | b >> 2);
    out[1] = static_cast<std::uint8_t>(g << 3 | g >> 2);
    out[2] = static_cast<std::uint8_t>(r << 3 | r >> 2);
  } else {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

}  // namespace

RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  const auto* state = static_cast<const TgaState*>(job.state);
  const std::uint8_t* header = state->header;
  const int depth = header[16];
  // Other depths (colour-mapped or grey data under a truecolour type, or a
  // file that is no TGA at all) give no pixels.
  if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return {};
  const int bytes = (depth + 7) / 8;

  // Skip the image identification field and any colour map.
  std::size_t start = kHeaderSize + header[0];
  if (header[1] == 1) start += std::size_t{U16(header + 5)} * ((header[7] + 7) / 8);
  if (start > job.size) return {};

  const bool top_origin = (header[17] & 0x20) != 0;
  const bool right_origin = (header[17] & 0x10) != 0;
  const std::int32_t width = job.width;
  const std::int32_t height = job.height;
  PixelReader reader(job.data + start, job.size - start, bytes, header[2] == 10);
  std::uint8_t source[4];
  for (std::int32_t r = 0; r < height; ++r) {
    // File row r is the picture's row r from the top with the top origin,
    // else from the bottom.
    const std::int32_t picture_row = top_origin ? r : height - 1 - r;
    const std::int32_t memory_row = first_row_last ? height - 1 - picture_row : picture_row;
    std::uint8_t* row = pixels + std::int64_t{memory_row} * stride;
    for (std::int32_t c = 0; c < width; ++c) {
      // The rows read whole: the top ones, or with the bottom origin the
      // bottom ones.
      if (!reader.Next(source)) return top_origin ? RowSpan{0, r} : RowSpan{height - r, r};
      const std::int32_t x = right_origin ? width - 1 - c : c;
      ToBgr(source, bytes, row + 3 * std::int64_t{x});
    }
  }
  return {0, height};
}

void Release(DecodeJob& job) {
  delete static_cast<TgaState*>(job.state);
  job.state = nullptr;
}

}  // namespace tga

}  // namespace mirelight::platform
