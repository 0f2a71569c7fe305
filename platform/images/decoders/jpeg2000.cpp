// JPEG 2000 raw codestreams through OpenJPEG. The acceptance test decodes the
// whole codestream from memory; the decode step only converts the components.
#include <openjpeg.h>

#include <cstring>

#include "platform/images/decoders/byte_reader.h"
#include "platform/images/decoders/decoder.h"

namespace mirelight::platform {
namespace {

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* reader = static_cast<ByteReader*>(user);
  if (reader->offset == reader->size) return static_cast<OPJ_SIZE_T>(-1);
  return reader->Read(buffer, count);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto* reader = static_cast<ByteReader*>(user);
  const auto left = static_cast<OPJ_OFF_T>(reader->size - reader->offset);
  const auto back = -static_cast<OPJ_OFF_T>(reader->offset);
  const OPJ_OFF_T n = count > left ? left : (count < back ? back : count);
  reader->offset = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(reader->offset) + n);
  return n;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user) {
  auto* reader = static_cast<ByteReader*>(user);
  if (position < 0 || static_cast<std::uint64_t>(position) > reader->size) return OPJ_FALSE;
  reader->offset = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

void DiscardMessage(const char*, void*) {}

// OpenJPEG keeps every decoded sample as a 32-bit integer, 12 or 16 bytes a
// pixel for the whole image; the samples may take no more memory than the
// largest image the store holds. A few hundred bytes of codestream can
// announce a size that would need gigabytes.
constexpr std::int64_t kMaxSampleBytes = std::int64_t{1} << 31;

// What the header describes: kTaken for an image this decoder can convert
// (3 or 4 full-resolution components of 1 to 31 bits), kOverLimit for a size
// the store cannot hold or whose samples exceed kMaxSampleBytes.
Verdict HeaderVerdict(const opj_image_t& image) {
  if (image.numcomps != 3 && image.numcomps != 4) return Verdict::kDamaged;
  if (image.x1 <= image.x0 || image.y1 <= image.y0) return Verdict::kDamaged;
  const std::int64_t width = std::int64_t{image.x1} - image.x0;
  const std::int64_t height = std::int64_t{image.y1} - image.y0;
  if (!ImageSizeAllowed(width, height) ||
      width * height * image.numcomps * std::int64_t{sizeof(OPJ_INT32)} > kMaxSampleBytes) {
    return Verdict::kOverLimit;
  }
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const opj_image_comp_t& comp = image.comps[c];
    // Subsampled components would need resampling and usually carry YCbCr;
    // such codestreams are refused rather than shown with wrong colours.
    if (comp.dx != 1 || comp.dy != 1) return Verdict::kDamaged;
    if (comp.prec < 1 || comp.prec > 31) return Verdict::kDamaged;
  }
  return Verdict::kTaken;
}

// After decoding, every component must cover the whole image with data.
bool ComponentsComplete(const opj_image_t& image) {
  const OPJ_UINT32 width = image.x1 - image.x0;
  const OPJ_UINT32 height = image.y1 - image.y0;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const opj_image_comp_t& comp = image.comps[c];
    if (comp.data == nullptr || comp.w != width || comp.h != height) return false;
  }
  return true;
}

// The decoded image, or null with `verdict` saying why.
opj_image_t* DecodeCodestream(const std::uint8_t* data, std::size_t size, Verdict* verdict) {
  *verdict = Verdict::kDamaged;
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  if (codec == nullptr) return nullptr;
  opj_set_info_handler(codec, DiscardMessage, nullptr);
  opj_set_warning_handler(codec, DiscardMessage, nullptr);
  opj_set_error_handler(codec, DiscardMessage, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* image = nullptr;
  ByteReader reader{data, size, 0};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  bool ok = stream != nullptr && opj_setup_decoder(codec, &parameters);
  if (ok) {
    opj_stream_set_read_function(stream, ReadBytes);
    opj_stream_set_skip_function(stream, SkipBytes);
    opj_stream_set_seek_function(stream, SeekTo);
    opj_stream_set_user_data(stream, &reader, nullptr);
    opj_stream_set_user_data_length(stream, size);
    ok = opj_read_header(stream, codec, &image) && image != nullptr;
    if (ok) *verdict = HeaderVerdict(*image);
    ok = ok && *verdict == Verdict::kTaken && opj_decode(codec, stream, image) &&
         ComponentsComplete(*image);
    if (!ok && *verdict == Verdict::kTaken) *verdict = Verdict::kDamaged;
    if (ok) opj_end_decompress(codec, stream);
  }
  if (!ok && image != nullptr) {
    opj_image_destroy(image);
    image = nullptr;
  }
  if (stream != nullptr) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return image;
}

}  // namespace

namespace jpeg2000 {

Verdict Accept(DecodeJob& job) {
  static constexpr std::uint8_t kMagic[4] = {0xFF, 0x4F, 0xFF, 0x51};
  if (job.size < 5 || std::memcmp(job.data, kMagic, 4) != 0) return Verdict::kNotMine;
  Verdict verdict = Verdict::kDamaged;
  opj_image_t* image = DecodeCodestream(job.data, job.size, &verdict);
  if (image == nullptr) return verdict;
  job.width = static_cast<std::int32_t>(image->x1 - image->x0);
  job.height = static_cast<std::int32_t>(image->y1 - image->y0);
  job.bits_per_pixel = 8 * static_cast<std::int32_t>(image->numcomps);
  job.state = image;
  return Verdict::kTaken;
}

namespace {

// Brings a sample of `comp` to 0..255.
std::uint8_t ToByte(const opj_image_comp_t& comp, OPJ_INT32 sample) {
  const std::int64_t top = (std::int64_t{1} << comp.prec) - 1;
  std::int64_t v = sample;
  if (comp.sgnd) v += std::int64_t{1} << (comp.prec - 1);
  if (v < 0) v = 0;
  if (v > top) v = top;
  if (comp.prec > 8) return static_cast<std::uint8_t>(v >> (comp.prec - 8));
  return static_cast<std::uint8_t>(v * 255 / top);
}

}  // namespace

RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  const auto* image = static_cast<const opj_image_t*>(job.state);
  const int channels = static_cast<int>(image->numcomps);
  // Components 0, 1, 2 are red, green, blue; the bitmap wants blue first.
  static constexpr int kOrder[4] = {2, 1, 0, 3};
  for (std::int32_t y = 0; y < job.height; ++y) {
    std::uint8_t* row = pixels + std::int64_t{first_row_last ? job.height - 1 - y : y} * stride;
    const std::int64_t base = std::int64_t{y} * job.width;
    for (std::int32_t x = 0; x < job.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const opj_image_comp_t& comp = image->comps[kOrder[c]];
        row[std::int64_t{x} * channels + c] = ToByte(comp, comp.data[base + x]);
      }
    }
  }
  return {0, job.height};
}

void Release(DecodeJob& job) {
  opj_image_destroy(static_cast<opj_image_t*>(job.state));
  job.state = nullptr;
}

}  // namespace jpeg2000

}  // namespace mirelight::platform
