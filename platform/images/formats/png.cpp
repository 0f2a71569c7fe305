// PNG through libpng, reading the file's bytes through a callback. The
// acceptance test reads the header chunks and sets up the transformations;
// the decode step reads every row of every interlace pass, and nothing after
// the last one: libpng would inflate the rest of the compressed stream, be it
// ever so long, before it returned the last row.
#include <png.h>

#include <cstdlib>

#include "platform/images/formats/byte_reader.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/png_header.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {
namespace {

// Trivially destructible: libpng's error jumps pass over the functions that
// use it.
struct PngState {
  png_structp png;
  png_infop info;
  ByteReader bytes;
  int passes;
  int channels;
  png_uint_32 data_rows;  // the rows of all passes that hold pixels
  png_uint_32 rows_read;
  bool over_limit;
};

// Jumps back to RunGuarded without a word (libpng's own handler would print).
[[noreturn]] void SilentError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void SilentWarning(png_structp, png_const_charp) {}

// Past the last row nothing more is read, and past the load's budget the
// decode ends, refused.
void ReadBytes(png_structp png, png_bytep out, std::size_t count) {
  auto* s = static_cast<PngState*>(png_get_io_ptr(png));
  if (s->data_rows != 0 && s->rows_read == s->data_rows) png_error(png, "after the last row");
  if (LoadBudgetSpent()) {
    s->over_limit = true;
    png_error(png, "over the load's budget");
  }
  if (s->bytes.Read(out, count) != count) png_error(png, "unexpected end of file");
}

// libpng calls this for each row read from the file, before the row goes to
// its place in the picture.
void CountRow(png_structp png, png_row_infop, png_bytep) {
  ++static_cast<PngState*>(png_get_io_ptr(png))->rows_read;
}

// The rows that hold pixels in a width x height picture: in an interlaced
// one, those of each pass that has rows and columns.
png_uint_32 DataRows(png_uint_32 width, png_uint_32 height, int interlace) {
  if (interlace == PNG_INTERLACE_NONE) return height;
  png_uint_32 rows = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_COLS(width, pass) != 0) rows += PNG_PASS_ROWS(height, pass);
  }
  return rows;
}

// The one place libpng's error jumps land. Runs `step` and answers whether
// it finished. Holds nothing that needs destroying.
bool RunGuarded(PngState* s, void (*step)(PngState*, void*), void* argument) {
  if (setjmp(png_jmpbuf(s->png)) != 0) return false;
  step(s, argument);
  return true;
}

void HeaderStep(PngState* s, void*) {
  png_set_read_fn(s->png, s, ReadBytes);
  png_set_sig_bytes(s->png, sizeof kPngSignature);
  png_set_user_limits(s->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_cache_max(s->png, kMaxPngCachedChunks);
  png_set_chunk_malloc_max(s->png, kMaxPngChunkBytes);
  png_read_info(s->png, s->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(s->png, s->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (!ImageSizeAllowed(width, height)) {
    s->over_limit = true;
    png_error(s->png, "image too large");
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(s->png);
    // The palette's transparency is dropped: a palette image is 24-bit.
    png_set_strip_alpha(s->png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(s->png);
  }
  if (depth == 16) png_set_strip_16(s->png);
  png_set_bgr(s->png);
  png_set_read_user_transform_fn(s->png, CountRow);
  s->passes = png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  s->channels = png_get_channels(s->png, s->info);
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0;
  if (s->channels != (alpha ? 4 : 3) || png_get_bit_depth(s->png, s->info) != 8 ||
      png_get_rowbytes(s->png, s->info) != std::size_t{width} * s->channels) {
    png_error(s->png, "unexpected row format");
  }
  s->data_rows = DataRows(width, height, interlace);
}

void ReadRowStep(PngState* s, void* row) {
  auto* line = static_cast<png_bytep>(row);
  png_read_rows(s->png, &line, nullptr, 1);
}

void Destroy(PngState* s) {
  if (s->png != nullptr) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
  std::free(s);
}

}  // namespace

namespace png {

Verdict Accept(DecodeJob& job) {
  if (!StartsWithPngSignature(job.data, job.size)) return Verdict::kNotMine;
  auto* s = static_cast<PngState*>(std::calloc(1, sizeof(PngState)));
  if (s == nullptr) return Verdict::kDamaged;
  s->bytes = {job.data, job.size, sizeof kPngSignature};
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (s->png != nullptr) s->info = png_create_info_struct(s->png);
  if (s->info == nullptr || !RunGuarded(s, HeaderStep, nullptr)) {
    const bool over_limit = s->over_limit;
    Destroy(s);
    return over_limit ? Verdict::kOverLimit : Verdict::kDamaged;
  }
  job.width = static_cast<std::int32_t>(png_get_image_width(s->png, s->info));
  job.height = static_cast<std::int32_t>(png_get_image_height(s->png, s->info));
  job.bits_per_pixel = 8 * s->channels;
  job.state = s;
  return Verdict::kTaken;
}

RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  auto* s = static_cast<PngState*>(job.state);
  // Each pass fills in more pixels of the same rows; an error (truncated or
  // damaged data) keeps the rows read so far.
  for (int pass = 0; pass < s->passes; ++pass) {
    for (std::int32_t y = 0; y < job.height; ++y) {
      std::uint8_t* row = pixels + std::int64_t{first_row_last ? job.height - 1 - y : y} * stride;
      if (RunGuarded(s, ReadRowStep, row)) continue;
      if (s->rows_read == s->data_rows) return {0, job.height};  // stopped after the last row
      if (s->over_limit) return {};
      // An interlaced picture's rows are whole only in its last pass.
      return {0, pass + 1 == s->passes ? y : 0};
    }
  }
  return {0, job.height};
}

void Release(DecodeJob& job) {
  Destroy(static_cast<PngState*>(job.state));
  job.state = nullptr;
}

}  // namespace png

}  // namespace mirelight::platform
