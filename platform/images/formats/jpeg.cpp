// JPEG through libjpeg(-turbo), fed from the whole file in memory. The
// acceptance test counts the scans from the markers, then reads the header
// and starts the decompression; the decode step reads one scan line at a
// time. A file of several scans (progressive ones) is decoded in the
// library's buffered-image mode, so that the decode step decides how much of
// it to take in before any line comes out.
//
// Nothing is invented: where the entropy-coded data end before the picture
// (the library then supplies zero bits, or a made-up end of image), the
// decode stops, and only the lines made wholly of the file's data are kept.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// After jpeglib.h: the error codes of the library's messages.
#include <jerror.h>

#include "platform/images/formats/byte_reader.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/jpeg_header.h"
#include "platform/images/load_budget.h"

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
  bool buffered;    // several scans, taken in by the decode step
  bool data_ended;  // the scan being read needed data the file does not hold
  // For each component, the first scan that carries its DC coefficients (0:
  // none yet), and the iMCU rows the file's data hold of all components.
  int first_dc_scan[MAX_COMPONENTS];
  JDIMENSION real_imcu_rows;
  std::uint8_t* cmyk_row;  // one scan line of CMYK samples
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(error->jump, 1);
}

void OutputMessage(j_common_ptr) {}

[[noreturn]] void Fail(JpegState* s) {
  ErrorExit(reinterpret_cast<j_common_ptr>(&s->cinfo));
}

[[noreturn]] void FailOverLimit(JpegState* s) {
  s->over_limit = true;
  Fail(s);
}

JpegState* StateOf(j_common_ptr cinfo) {
  return reinterpret_cast<JpegState*>(cinfo);  // cinfo is the state's first member
}

// Notes the components whose DC coefficients the scan just started carries
// for the first time (every sequential scan carries them).
void NoteScan(JpegState* s) {
  if (s->cinfo.Ss != 0) return;
  for (int i = 0; i < s->cinfo.comps_in_scan; ++i) {
    int& first = s->first_dc_scan[s->cinfo.cur_comp_info[i]->component_index];
    if (first == 0) first = s->cinfo.input_scan_number;
  }
}

// The iMCU rows that hold data of every component, when the scan being read
// holds `scan_rows` of them: a component whose first DC scan that is has
// those, one whose DC scan came before has them all, and one whose DC scan
// never came has none.
JDIMENSION RealImcuRows(const JpegState& s, JDIMENSION scan_rows) {
  JDIMENSION rows = s.cinfo.total_iMCU_rows;
  for (int c = 0; c < s.cinfo.num_components; ++c) {
    const int first = s.first_dc_scan[c];
    if (first == 0) return 0;
    if (first == s.cinfo.input_scan_number) rows = std::min(rows, scan_rows);
  }
  return rows;
}

// The arithmetic decoder reads a marker as the end of its data and goes on
// with zero bits, as it must for the last few bits of a segment; a marker
// other than a restart before the scan's last iMCU row means that its data
// ended there, and what it decodes after is made up.
bool ArithmeticDataEnded(const JpegState& s) {
  const int marker = s.cinfo.unread_marker;
  const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
  return s.cinfo.arith_code && marker != 0 && !restart &&
         s.cinfo.input_iMCU_row < s.cinfo.total_iMCU_rows;
}

// The library's warnings. Two of them say that the scan being read needs
// data the file does not hold: the Huffman decoder reached a marker (the
// memory source's made-up end of image, too) and goes on with zero bits, or
// the file ended under the arithmetic decoder. A sequential decode stops
// there; the decode step of a buffered one takes in no more. Either way the
// library would make up the rest.
void EmitMessage(j_common_ptr cinfo, int level) {
  JpegState* s = StateOf(cinfo);
  const int code = cinfo->err->msg_code;
  if (level >= 0 || s->data_ended) return;
  if (code != JWRN_HIT_MARKER && !(code == JWRN_JPEG_EOF && s->cinfo.arith_code)) return;
  s->data_ended = true;
  s->real_imcu_rows = RealImcuRows(*s, s->cinfo.input_iMCU_row);
  if (!s->buffered) Fail(s);
}

// Called between the library's steps. The marker walk before the decode
// counts the scans already; this keeps the limit should the library ever
// find more. Past the load's budget the decode ends, refused.
void CheckLimits(JpegState* s) {
  if (s->cinfo.input_scan_number > MaxJpegScans(s->cinfo.image_width, s->cinfo.image_height) ||
      LoadBudgetSpent()) {
    FailOverLimit(s);
  }
}

void ProgressMonitor(j_common_ptr cinfo) {
  CheckLimits(StateOf(cinfo));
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
  s->progress.progress_monitor = ProgressMonitor;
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
  s->buffered = jpeg_has_multiple_scans(&s->cinfo);
  s->cinfo.buffered_image = s->buffered;
  NoteScan(s);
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

// Takes in the scans of a buffered decode up to the end of the image or of
// the file's data.
void ConsumeStep(JpegState* s, void*) {
  for (;;) {
    CheckLimits(s);
    const int outcome = jpeg_consume_input(&s->cinfo);
    if (!s->data_ended && ArithmeticDataEnded(*s)) {
      // The iMCU row just read may hold made-up data already.
      s->data_ended = true;
      s->real_imcu_rows = RealImcuRows(*s, s->cinfo.input_iMCU_row - 1);
    }
    if (outcome == JPEG_REACHED_EOI || outcome == JPEG_SUSPENDED || s->data_ended) return;
    if (outcome == JPEG_REACHED_SOS) NoteScan(s);
  }
}

void StartOutputStep(JpegState* s, void*) {
  jpeg_start_output(&s->cinfo, s->cinfo.input_scan_number);
}

// The lines of a buffered decode made wholly of the file's data. Where the
// data end, the last three iMCU rows before that point are left out too: a
// line takes values from up to three iMCU rows below it (chroma upsampling
// from the next one, block smoothing from two block rows further).
std::int32_t BufferedRealLines(JpegState* s) {
  if (!s->data_ended) s->real_imcu_rows = RealImcuRows(*s, s->cinfo.total_iMCU_rows);
  if (s->real_imcu_rows >= s->cinfo.total_iMCU_rows) return s->cinfo.output_height;
  const JDIMENSION kept = s->real_imcu_rows > 3 ? s->real_imcu_rows - 3 : 0;
  const std::int64_t lines =
      std::int64_t{kept} * s->cinfo.max_v_samp_factor * s->cinfo.min_DCT_scaled_size;
  return static_cast<std::int32_t>(std::min<std::int64_t>(lines, s->cinfo.output_height));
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
  std::int32_t lines = job.height;
  if (s->buffered) {
    if (!RunGuarded(s, ConsumeStep, nullptr)) return {};
    lines = BufferedRealLines(s);
    if (lines == 0 || !RunGuarded(s, StartOutputStep, nullptr)) return {};
  }
  for (std::int32_t y = 0; y < lines; ++y) {
    std::uint8_t* row = pixels + std::int64_t{first_row_last ? job.height - 1 - y : y} * stride;
    // A sequential decode stops where its data end: the lines before are
    // real, and so are those read before the arithmetic decoder's data ended.
    if (!RunGuarded(s, ReadLineStep, s->cmyk ? s->cmyk_row : row))
      return {0, s->over_limit ? 0 : y};
    if (!s->buffered && ArithmeticDataEnded(*s)) return {0, y};
    if (s->cmyk) CmykToBgr(s->cmyk_row, row, job.width, s->adobe_inverted);
  }
  if (!s->buffered) RunGuarded(s, FinishStep, nullptr);
  return {0, lines};
}

void Release(DecodeJob& job) {
  Destroy(static_cast<JpegState*>(job.state));
  job.state = nullptr;
}

}  // namespace jpeg

}  // namespace mirelight::platform
