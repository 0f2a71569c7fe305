// The image store's decoder list: each decoder is an acceptance test, a
// decode step and a release step, kept in an ordered table.
//
// Threads: decoders are registered once at start-up, before the first load,
// and only read afterwards. A DecodeJob belongs to one load on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// What one load knows about the file and the image to come.
struct DecodeJob {
  // The whole file; it outlives the job.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // Announced by the accepting decoder.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;  // 24 or 32
  void* state = nullptr;            // owned by the accepting decoder until its release step
};

// What an acceptance test made of a file.
enum class Verdict {
  kNotMine,    // not this decoder's format: the next decoder is asked
  kDamaged,    // this decoder's format, but it cannot be read: the next is asked
  kOverLimit,  // refused for a limit: no other reader may decode the file
  kTaken,      // width, height and bits_per_pixel are set, `state` holds what decode needs
};

struct ImageDecoder {
  const char* name;
  Verdict (*accept)(DecodeJob& job);
  // Fills `pixels` (rows `stride` bytes apart, bits_per_pixel as announced,
  // blue-green-red(-alpha) byte order). With first_row_last the picture's
  // first row goes to the last row in memory. A failure midway leaves what was
  // decoded so far.
  void (*decode)(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
  // Frees `state`; runs after decode, or instead of it when no image can be made.
  void (*release)(DecodeJob& job);
};

// Appends a decoder to the list; a decoder already in the list is not added again.
void RegisterDecoder(const ImageDecoder* decoder);

// Registers the built-in decoders in the order JPEG 2000, JPEG, PNG, TGA, TIFF.
void RegisterBuiltinDecoders();

// The decoders in list order; `count` receives their number.
const ImageDecoder* const* RegisteredDecoders(int* count);

// The built-in decoders, one file each under platform/images/decoders/.
extern const ImageDecoder kJpeg2000Decoder;
extern const ImageDecoder kJpegDecoder;
extern const ImageDecoder kPngDecoder;
extern const ImageDecoder kTgaDecoder;
extern const ImageDecoder kTiffDecoder;

}  // namespace mirelight::platform
