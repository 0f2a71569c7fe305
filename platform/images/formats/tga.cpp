// TGA: uncompressed (type 2) and run-length (type 10) truecolour pictures of
// 15, 16, 24 or 32 bits per pixel (tga_header.h), delivered as 24-bit blue,
// green, red.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/tga_header.h"

namespace mirelight::platform {

namespace tga {

Verdict Accept(DecodeJob& job) {
  TgaHeader header;
  if (!ReadTgaHeader(job.data, job.size, &header)) return Verdict::kNotMine;
  job.state = new TgaHeader(header);
  job.width = header.width;
  job.height = header.height;
  job.bits_per_pixel = 24;
  return Verdict::kTaken;
}

// Reads source pixels one at a time from the run-length packets in `data`.
// Packets may run on from one row into the next.
class PixelReader {
 public:
  PixelReader(const std::uint8_t* data, std::size_t size, int bytes)
      : data_(data), size_(size), bytes_(static_cast<std::size_t>(bytes)) {}

  // False at the end of the data.
  bool Next(std::uint8_t* out) {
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
  int left_ = 0;
  bool repeat_ = false;
  std::uint8_t value_[4] = {};
};

namespace {

void ToBgr(const std::uint8_t* in, int bytes, std::uint8_t* out) {
  if (bytes == 2) {
    // A RRRRR GGGGG BBBBB, little-endian; five bits widened by repeating their top.
    const std::uint32_t v = Le16(in);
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

// Converts `count` source pixels of kBytes each to `out`, stepping `step`
// bytes (3, or -3 for a mirrored row). The depth is a constant, so that the
// loop runs at the speed of memory.
template <int kBytes>
void ConvertPixels(const std::uint8_t* in, std::int32_t count, std::uint8_t* out,
                   std::int64_t step) {
  for (std::int32_t c = 0; c < count; ++c, in += kBytes, out += step) ToBgr(in, kBytes, out);
}

// Converts an uncompressed file row into the picture row `out` of `width`
// pixels, mirrored with the right origin. A 24-bit row is already blue,
// green, red.
void ConvertRow(const std::uint8_t* in, int bytes, std::int32_t width, bool right_origin,
                std::uint8_t* out) {
  const std::int32_t count = width;
  if (bytes == 3 && !right_origin) {
    std::memcpy(out, in, 3 * static_cast<std::size_t>(count));
    return;
  }
  const std::int64_t step = right_origin ? -3 : 3;
  std::uint8_t* first = right_origin ? out + 3 * std::int64_t{width - 1} : out;
  if (bytes == 2) ConvertPixels<2>(in, count, first, step);
  if (bytes == 3) ConvertPixels<3>(in, count, first, step);
  if (bytes == 4) ConvertPixels<4>(in, count, first, step);
}

}  // namespace

RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  const auto& header = *static_cast<const TgaHeader*>(job.state);
  const int bytes = header.pixel_bytes();
  const bool top_origin = header.top_origin();
  const bool right_origin = header.right_origin();
  const std::int32_t width = job.width;
  const std::int32_t height = job.height;
  const bool compressed = header.run_length();
  const std::size_t start = TgaPixelDataStart(header);
  const std::uint8_t* data = job.data + start;
  std::size_t left = job.size - start;
  PixelReader reader(data, left, bytes);
  std::uint8_t source[4];
  // The rows read whole: the top ones, or with the bottom origin the bottom
  // ones.
  const auto whole = [&](std::int32_t rows) {
    return top_origin ? RowSpan{0, rows} : RowSpan{height - rows, rows};
  };
  for (std::int32_t r = 0; r < height; ++r) {
    // File row r is the picture's row r from the top with the top origin,
    // else from the bottom.
    const std::int32_t picture_row = top_origin ? r : height - 1 - r;
    const std::int32_t memory_row = first_row_last ? height - 1 - picture_row : picture_row;
    std::uint8_t* row = pixels + std::int64_t{memory_row} * stride;
    if (!compressed) {
      // Whole rows at a time.
      const std::size_t row_bytes =
          static_cast<std::size_t>(bytes) * static_cast<std::size_t>(width);
      if (left < row_bytes) return whole(r);
      ConvertRow(data, bytes, width, right_origin, row);
      data += row_bytes;
      left -= row_bytes;
      continue;
    }
    for (std::int32_t c = 0; c < width; ++c) {
      if (!reader.Next(source)) return whole(r);
      const std::int32_t x = right_origin ? width - 1 - c : c;
      ToBgr(source, bytes, row + 3 * std::int64_t{x});
    }
  }
  return {0, height};
}

void Release(DecodeJob& job) {
  delete static_cast<TgaHeader*>(job.state);
  job.state = nullptr;
}

}  // namespace tga

}  // namespace mirelight::platform
