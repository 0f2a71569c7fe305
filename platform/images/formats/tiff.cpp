// TIFF through libtiff's RGBA image reader, which converts every photometric
// interpretation it knows to 8-bit red, green, blue, alpha. libtiff reads
// the file's bytes in memory through client procedures. The decode reads
// bands of strips or rows of tiles and ends at the first strip or row of
// tiles that cannot be read: the picture is the rows before it.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/images/formats/byte_reader.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/tiff_header.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {
namespace {

int SilentHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// Messages raised before a file is open go to libtiff's process-wide
// handlers; those are silenced once.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// The open file: libtiff's handle over the bytes it reads.
struct TiffState {
  ByteReader bytes;
  TIFF* tiff = nullptr;

  ~TiffState() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

ByteReader& Bytes(thandle_t handle) {
  return static_cast<TiffState*>(handle)->bytes;
}

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  if (count < 0) return -1;
  return static_cast<tmsize_t>(Bytes(handle).Read(out, static_cast<std::size_t>(count)));
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
    return static_cast<toff_t>(-1);
  ByteReader& bytes = Bytes(handle);
  const toff_t base = whence == SEEK_CUR ? bytes.offset : whence == SEEK_END ? bytes.size : 0;
  // Offsets come from the file; one past the end is as far as a reader goes.
  if (offset > bytes.size || base + offset > bytes.size) return static_cast<toff_t>(-1);
  bytes.offset = static_cast<std::size_t>(base + offset);
  return bytes.offset;
}

int CloseProc(thandle_t) {
  return 0;
}

toff_t SizeProc(thandle_t handle) {
  return Bytes(handle).size;
}

// The bytes are in memory already: libtiff reads strips and tiles straight
// from them.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  ByteReader& bytes = Bytes(handle);
  *base = const_cast<std::uint8_t*>(bytes.data);
  *size = bytes.size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Whether the file's first row is the picture's last (libtiff's RGBA reader
// takes the orientations whose rows run up that way).
bool FileRowsRunUp(std::uint16_t orientation) {
  return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
         orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

// The rows libtiff reads at a time: a strip, or a row of tiles.
std::int32_t UnitRows(TIFF* tiff, std::int32_t height) {
  std::uint32_t rows = 0;
  if (TIFFIsTiled(tiff)) {
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
  }
  return static_cast<std::int32_t>(
      std::clamp<std::uint32_t>(rows, 1, static_cast<std::uint32_t>(height)));
}

// Raster words are red in the low byte, then green, blue, alpha; the bitmap
// stores blue, green, red, alpha.
void RgbaToBgra(std::uint32_t* raster, std::int64_t count) {
  auto* out = reinterpret_cast<std::uint8_t*>(raster);
  for (std::int64_t i = 0; i < count; ++i, out += 4) {
    const std::uint32_t abgr = raster[i];
    out[0] = static_cast<std::uint8_t>(TIFFGetB(abgr));
    out[1] = static_cast<std::uint8_t>(TIFFGetG(abgr));
    out[2] = static_cast<std::uint8_t>(TIFFGetR(abgr));
    out[3] = static_cast<std::uint8_t>(TIFFGetA(abgr));
  }
}

// Strips or rows of tiles read in one call: libtiff clears a buffer of one
// strip or tile for each call.
constexpr std::int32_t kUnitsPerBand = 16;

// libtiff's RGBA reader over one file, putting bands of rows into a bitmap.
struct RgbaReader {
  TIFFRGBAImage image;
  std::uint8_t* pixels;
  std::int32_t stride;
  std::int32_t width;
  std::int32_t height;
  bool first_row_last;
  bool file_bottom_up;

  // Reads the file's rows row .. row + rows - 1 to their place in the
  // bitmap; false when some strip or tile of them cannot be read.
  bool Read(std::int32_t row, std::int32_t rows) {
    const std::int32_t top = file_bottom_up ? height - row - rows : row;
    const std::int32_t first_in_memory = first_row_last ? height - top - rows : top;
    auto* raster =
        reinterpret_cast<std::uint32_t*>(pixels + std::int64_t{first_in_memory} * stride);
    image.row_offset = row;
    image.col_offset = 0;
    if (TIFFRGBAImageGet(&image, raster, static_cast<std::uint32_t>(width),
                         static_cast<std::uint32_t>(rows)) != 1) {
      return false;
    }
    RgbaToBgra(raster, std::int64_t{width} * rows);
    return true;
  }
};

}  // namespace

namespace tiff {

Verdict Accept(DecodeJob& job) {
  if (!StartsWithTiffSignature(job.data, job.size)) return Verdict::kNotMine;
  SilenceGlobalHandlers();
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return Verdict::kDamaged;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxTiffAllocation));
  TIFFOpenOptionsSetErrorHandlerExtR(options, SilentHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, SilentHandler, nullptr);
  auto state = std::make_unique<TiffState>();
  state->bytes = {job.data, job.size, 0};
  state->tiff = TIFFClientOpenExt("file", "r", state.get(), ReadProc, WriteProc, SeekProc,
                                  CloseProc, SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (state->tiff == nullptr) return Verdict::kNotMine;
  TIFF* tiff = state->tiff;
  std::uint32_t width = 0, height = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) != 1 ||
      compression == kTiffOldJpeg || compression == kTiffOldDeflate) {
    return Verdict::kDamaged;
  }
  if (!ImageSizeAllowed(width, height)) return Verdict::kOverLimit;
  // Samples the RGBA reader cannot convert (12-bit, floating-point, 32-bit
  // integers and others) are refused here rather than decoded to nothing.
  char message[1024];
  if (TIFFRGBAImageOK(tiff, message) != 1) return Verdict::kDamaged;
  job.width = static_cast<std::int32_t>(width);
  job.height = static_cast<std::int32_t>(height);
  job.bits_per_pixel = 32;
  job.state = state.release();
  return Verdict::kTaken;
}

RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  // A 32-bit bitmap row holds exactly one raster row, so each band is read
  // straight into the bitmap.
  if (stride != job.width * 4) return {};
  char message[1024];
  RgbaReader reader{{}, pixels, stride, job.width, job.height, first_row_last, false};
  if (TIFFRGBAImageBegin(&reader.image, static_cast<TiffState*>(job.state)->tiff,
                         /*stop_on_error=*/1, message) != 1) {
    return {};
  }
  // libtiff's bottom-left orientation puts the picture's first row last in memory.
  reader.image.req_orientation = first_row_last ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;
  reader.file_bottom_up = FileRowsRunUp(reader.image.orientation);
  const std::int32_t unit = UnitRows(reader.image.tif, job.height);
  std::int32_t read = 0;  // file rows
  bool over_budget = false;
  // Reads up to `most` more rows; false at the end of the picture, at rows
  // that cannot be read and past the budget.
  const auto read_on = [&](std::int32_t most) {
    const std::int32_t rows = std::min(most, job.height - read);
    if (rows == 0 || (over_budget = LoadBudgetSpent()) || !reader.Read(read, rows)) return false;
    read += rows;
    return true;
  };
  while (read_on(unit * kUnitsPerBand)) {
  }
  // Of a band that cannot be read whole, the strips or rows of tiles before
  // the first that cannot be read are kept.
  while (read_on(unit)) {
  }
  TIFFRGBAImageEnd(&reader.image);
  if (over_budget) return {};
  return {reader.file_bottom_up ? job.height - read : 0, read};
}

void Release(DecodeJob& job) {
  delete static_cast<TiffState*>(job.state);
  job.state = nullptr;
}

}  // namespace tiff

}  // namespace mirelight::platform
