// JPEG through libjpeg(-turbo), fed from the whole file in memory. The
// acceptance test counts the scans from the markers, then reads the header
// and starts the decompression; the decode step reads one scan line at a
// time.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// After jpeglib.h: the error codes of the library's messages.
#include <jerror.h>

#include "platform/images/decoders/byte_reader.h"
#include "platform/images/decoders/decoder.h"
#include "platform/images/file_checks.h"

namespace mirelight::platform {
namespace {

// Working memory the library may use (a progressive image keeps all its
// coefficients); past it the decode fails instead of growing.
constexpr long kMaxLibraryMemory = kMaxJpegCoefficientBytes;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Everything one decode needs. Trivially destructible: it lives on the heap
// and the library's error exit jumps over the functions that use it.
struct JpegState {
  jpeg_decompress_struct cinfo;
  ErrorManager error;
  jpeg_progress_mgr progress;
  bool created;
  bool over_limit;
  bool cmyk;
  bool adobe_inverted;
  std::uint8_t* cmyk_row;  // one scan line of CMYK samples
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(error->jump, 1);
}

void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

[[noreturn]] void Fail(JpegState* s) {
  ErrorExit(reinterpret_cast<j_common_ptr>(&s->cinfo));
}

[[noreturn]] void FailOverLimit(JpegState* s) {
  s->over_limit = true;
  Fail(s);
}

// The marker walk before the decode counts the scans already; this keeps the
// limit should the library ever find more.
void LimitScans(j_common_ptr cinfo) {
  auto* s = reinterpret_cast<JpegState*>(cinfo);  // cinfo is the state's first member
  if (s->cinfo.input_scan_number > MaxJpegScans(s->cinfo.image_width, s->cinfo.image_height)) {
    FailOverLimit(s);
  }
}

// The one place the library's error exit lands. Runs `step` and answers
// whether it finished. Holds nothing that needs destroying.
bool RunGuarded(JpegState* s, void (*step)(JpegState*, void*), void* argument) {
  if (setjmp(s->error.jump) != 0) return false;
  step(s, argument);
  return true;
}

void StartStep(JpegState* s, void* job) {
  const auto* file = static_cast<const DecodeJob*>(job);
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  s->cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  s->progress.progress_monitor = LimitScans;
  s->cinfo.progress = &s->progress;
  jpeg_mem_src(&s->cinfo, file->data, static_cast<unsigned long>(file->size));
  if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK) Fail(s);
  if (!ImageSizeAllowed(s->cinfo.image_width, s->cinfo.image_height)) FailOverLimit(s);
  if (s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK) {
    s->cinfo.out_color_space = JCS_CMYK;
    s->cmyk = true;
    s->adobe_inverted = s->cinfo.saw_Adobe_marker;
  } else {
    // Greyscale, YCbCr and RGB files all come out as blue, green, red.
    s->cinfo.out_color_space = JCS_EXT_BGR;
  }
  jpeg_start_decompress(&s->cinfo);
  if (!ImageSizeAllowed(s->cinfo.output_width, s->cinfo.output_height)) FailOverLimit(s);
}

void ReadLineStep(JpegState* s, void* row) {
  auto* line = static_cast<JSAMPROW>(row);
  if (jpeg_read_scanlines(&s->cinfo, &line, 1) != 1) Fail(s);
}

void FinishStep(JpegState* s, void*) {
  jpeg_finish_decompress(&s->cinfo);
}

void Destroy(JpegState* s) {
  if (s->created) jpeg_destroy_decompress(&s->cinfo);
  std::free(s->cmyk_row);
  std::free(s);
}

// Errors of the library's memory manager: the decode would need more than
// kMaxLibraryMemory.
bool MemoryLimitError(const JpegState& s) {
  return s.error.pub.msg_code == JERR_OUT_OF_MEMORY ||
         s.error.pub.msg_code == JERR_NO_BACKING_STORE;
}

}  // namespace

namespace jpeg {

Verdict Accept(DecodeJob& job) {
  if (job.size < 3 || job.data[0] != 0xFF || job.data[1] != 0xD8) return Verdict::kNotMine;
  if (!JpegWithinLimits(job.data, job.size)) return Verdict::kOverLimit;
  auto* s = static_cast<JpegState*>(std::calloc(1, sizeof(JpegState)));
  if (s == nullptr) return Verdict::kDamaged;
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = ErrorExit;
  s->error.pub.emit_message = EmitMessage;
  s->error.pub.output_message = OutputMessage;
  bool ok = RunGuarded(s, StartStep, &job);
  if (!ok && (s->over_limit || MemoryLimitError(*s))) {
    Destroy(s);
    return Verdict::kOverLimit;
  }
  if (ok && s->cmyk) {
    if (s->cinfo.output_components != 4) {
      ok = false;
    } else {
      s->cmyk_row = static_cast<std::uint8_t*>(std::malloc(std::size_t{s->cinfo.output_width} * 4));
      ok = s->cmyk_row != nullptr;
    }
  } else if (ok && s->cinfo.output_components != 3) {
    ok = false;
  }
  if (!ok) {
    Destroy(s);
    return Verdict::kDamaged;
  }
  job.width = static_cast<std::int32_t>(s->cinfo.output_width);
  job.height = static_cast<std::int32_t>(s->cinfo.output_height);
  job.bits_per_pixel = 24;
  job.state = s;
  return Verdict::kTaken;
}

namespace {

// CMYK samples to blue, green, red. Adobe writes them inverted (255 = no ink).
void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, std::int32_t width, bool inverted) {
  for (std::int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
  }
}

}  // namespace

RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  auto* s = static_cast<JpegState*>(job.state);
  for (std::int32_t y = 0; y < job.height; ++y) {
    std::uint8_t* row = pixels + std::int64_t{first_row_last ? job.height - 1 - y : y} * stride;
    if (!RunGuarded(s, ReadLineStep, s->cmyk ? s->cmyk_row : row)) return {0, y};
    if (s->cmyk) CmykToBgr(s->cmyk_row, row, job.width, s->adobe_inverted);
  }
  RunGuarded(s, FinishStep, nullptr);
  return {0, job.height};
}

void Release(DecodeJob& job) {
  Destroy(static_cast<JpegState*>(job.state));
  job.state = nullptr;
}

}  // namespace jpeg

}  // namespace mirelight::platform
