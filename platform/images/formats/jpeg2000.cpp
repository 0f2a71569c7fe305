// JPEG 2000 raw codestreams through OpenJPEG. The acceptance test bounds the
// codestream's cost from its headers (jpeg2000_header.h), then decodes the
// whole codestream from memory; the decode step only converts the components
// of the rows whose tiles the file holds.
#include <openjpeg.h>

#include <cstring>
#include <new>

#include "platform/images/formats/byte_reader.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/jpeg2000_header.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {
namespace {

// The file as OpenJPEG reads it, with the length of a cut tile-part
// presented as its bytes (jpeg2000_header.h), and whether the load's budget
// ran out while it did.
struct CodestreamReader {
  ByteReader bytes;
  TilePartLength cut_tile_part;
  bool budget_spent = false;
};

// Puts the presented tile-part length over the `n` bytes read from `from`
// into `out`, where they meet.
void PresentTilePartLength(const TilePartLength& cut, std::size_t from, std::uint8_t* out,
                           std::size_t n) {
  if (cut.at == 0) return;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = cut.at + i;
    if (at >= from && at - from < n)
      out[at - from] = static_cast<std::uint8_t>(cut.length >> (24 - 8 * i));
  }
}

// OpenJPEG pulls the file in chunks of OPJ_J2K_STREAM_CHUNK_SIZE and each
// tile-part's data whole, so the budget is looked at between those reads:
// a file of less than a chunk is read once, before any decoding, and only
// the header bounds hold its cost.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* reader = static_cast<CodestreamReader*>(user);
  if (LoadBudgetSpent()) reader->budget_spent = true;
  if (reader->budget_spent || reader->bytes.offset == reader->bytes.size)
    return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t from = reader->bytes.offset;
  const std::size_t n = reader->bytes.Read(buffer, count);
  PresentTilePartLength(reader->cut_tile_part, from, static_cast<std::uint8_t*>(buffer), n);
  return n;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  ByteReader* reader = &static_cast<CodestreamReader*>(user)->bytes;
  const auto left = static_cast<OPJ_OFF_T>(reader->size - reader->offset);
  const auto back = -static_cast<OPJ_OFF_T>(reader->offset);
  const OPJ_OFF_T n = count > left ? left : (count < back ? back : count);
  reader->offset = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(reader->offset) + n);
  return n;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user) {
  ByteReader* reader = &static_cast<CodestreamReader*>(user)->bytes;
  if (position < 0 || static_cast<std::uint64_t>(position) > reader->size) return OPJ_FALSE;
  reader->offset = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

void DiscardMessage(const char*, void*) {}

// What the acceptance test keeps for the decode step.
struct Decoded {
  opj_image_t* image;
  RowSpan rows;  // those of the tiles the file holds
};

// OpenJPEG keeps every decoded sample as a 32-bit integer, 12 or 16 bytes a
// pixel for the whole image; the samples may take no more memory than the
// largest image the store holds. A few hundred bytes of codestream can
// announce a size that would need gigabytes.
constexpr std::int64_t kMaxSampleBytes = std::int64_t{1} << 31;

// What OpenJPEG made of the size marker that WalkCodestream has checked:
// kTaken for an image this decoder can convert (full-resolution components
// of 1 to 31 bits), kOverLimit for samples beyond kMaxSampleBytes.
Verdict HeaderVerdict(const opj_image_t& image) {
  const std::int64_t pixels = std::int64_t{image.x1 - image.x0} * (image.y1 - image.y0);
  if (pixels * image.numcomps * std::int64_t{sizeof(OPJ_INT32)} > kMaxSampleBytes)
    return Verdict::kOverLimit;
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
opj_image_t* DecodeCodestream(const std::uint8_t* data, std::size_t size,
                              const TilePartLength& cut_tile_part, Verdict* verdict) {
  *verdict = Verdict::kDamaged;
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  if (codec == nullptr) return nullptr;
  opj_set_info_handler(codec, DiscardMessage, nullptr);
  opj_set_warning_handler(codec, DiscardMessage, nullptr);
  opj_set_error_handler(codec, DiscardMessage, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* image = nullptr;
  CodestreamReader reader{{data, size, 0}, cut_tile_part};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  // Not strict: a tile whose data are cut short is decoded from the packets
  // it holds, which cover the whole tile at a lower quality.
  bool ok = stream != nullptr && opj_setup_decoder(codec, &parameters) &&
            opj_decoder_set_strict_mode(codec, OPJ_FALSE);
  if (ok) {
    opj_stream_set_read_function(stream, ReadBytes);
    opj_stream_set_skip_function(stream, SkipBytes);
    opj_stream_set_seek_function(stream, SeekTo);
    opj_stream_set_user_data(stream, &reader, nullptr);
    opj_stream_set_user_data_length(stream, size);
    ok = opj_read_header(stream, codec, &image) && image != nullptr;
    if (ok) *verdict = HeaderVerdict(*image);
    ok = ok && *verdict == Verdict::kTaken;
    if (ok)
      AnnounceLoadPixels(std::int64_t{image->x1 - image->x0} * (image->y1 - image->y0),
                         kJpeg2000NanosecondsPerPixel);
    ok = ok && opj_decode(codec, stream, image) && ComponentsComplete(*image);
    if (!ok && *verdict == Verdict::kTaken) *verdict = Verdict::kDamaged;
    if (reader.budget_spent) {
      ok = false;
      *verdict = Verdict::kOverLimit;
    }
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
  const CodestreamWalk walk = WalkCodestream(job.data, job.size);
  if (walk.verdict != Verdict::kTaken) return walk.verdict;
  // OpenJPEG gives zeros for the tiles that the file lacks: without a whole
  // row of tiles with data there is no picture.
  if (walk.rows.count == 0) return Verdict::kDamaged;
  Verdict verdict = Verdict::kDamaged;
  opj_image_t* image = DecodeCodestream(job.data, job.size, walk.cut_tile_part, &verdict);
  if (image == nullptr) return verdict;
  auto* decoded = new (std::nothrow) Decoded{image, walk.rows};
  if (decoded == nullptr) {
    opj_image_destroy(image);
    return Verdict::kDamaged;
  }
  job.width = static_cast<std::int32_t>(image->x1 - image->x0);
  job.height = static_cast<std::int32_t>(image->y1 - image->y0);
  job.bits_per_pixel = 8 * static_cast<std::int32_t>(image->numcomps);
  job.state = decoded;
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
  const auto* decoded = static_cast<const Decoded*>(job.state);
  const opj_image_t* image = decoded->image;
  const int channels = static_cast<int>(image->numcomps);
  // Components 0, 1, 2 are red, green, blue; the bitmap wants blue first.
  static constexpr int kOrder[4] = {2, 1, 0, 3};
  const RowSpan rows = decoded->rows;
  for (std::int32_t y = rows.first; y < rows.first + rows.count; ++y) {
    std::uint8_t* row = pixels + std::int64_t{first_row_last ? job.height - 1 - y : y} * stride;
    const std::int64_t base = std::int64_t{y} * job.width;
    for (std::int32_t x = 0; x < job.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const opj_image_comp_t& comp = image->comps[kOrder[c]];
        row[std::int64_t{x} * channels + c] = ToByte(comp, comp.data[base + x]);
      }
    }
  }
  return rows;
}

void Release(DecodeJob& job) {
  auto* decoded = static_cast<Decoded*>(job.state);
  opj_image_destroy(decoded->image);
  delete decoded;
  job.state = nullptr;
}

}  // namespace jpeg2000

}  // namespace mirelight::platform
