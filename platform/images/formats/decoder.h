// The image store's decoder list: each decoder is an acceptance test, a
// decode step and a release step, kept in one ordered table fixed when the
// program is built.
//
// Threads: the table never changes, so any thread may read it. A DecodeJob
// belongs to one load on one thread.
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

// The picture's rows first .. first + count - 1 (counted from its top): the
// rows of a decode that hold the file's own data.
struct RowSpan {
  std::int32_t first = 0;
  std::int32_t count = 0;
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
  // first row goes to the last row in memory. Returns the rows that hold the
  // file's own data: a decode ends where the data end or fail, and what the
  // other rows hold is not the picture's.
  RowSpan (*decode)(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
  // Frees `state`; runs after decode, or instead of it when no image can be made.
  void (*release)(DecodeJob& job);
};

// The steps of each decoder, one file each under platform/images/formats/
// (the file of the same name), beside its format's rules (<name>_header.h).
namespace jpeg2000 {
Verdict Accept(DecodeJob& job);
RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
void Release(DecodeJob& job);
}  // namespace jpeg2000
namespace jpeg {
Verdict Accept(DecodeJob& job);
RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
void Release(DecodeJob& job);
}  // namespace jpeg
namespace png {
Verdict Accept(DecodeJob& job);
RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
void Release(DecodeJob& job);
}  // namespace png
namespace tga {
Verdict Accept(DecodeJob& job);
RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
void Release(DecodeJob& job);
}  // namespace tga
namespace tiff {
Verdict Accept(DecodeJob& job);
RowSpan Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last);
void Release(DecodeJob& job);
}  // namespace tiff

// The decoders in the order the file loader offers a file to them; the first
// that takes it makes the image. The bitmap and icon readers
// (image_readers.h) come before the table and stand outside it: they make a
// bitmap of the file's own format and depth, where the table's decoders fill
// a 24- or 32-bit bitmap that the loader makes from their announced size. A
// "BM" file goes to the bitmap reader alone; an icon that its reader refuses
// is still offered to the table.
//
// No two of the tests take the same file: each format's first bytes differ,
// and a TGA, which has no signature, needs 2 or 10 at offset 2 (its image
// type), where JPEG 2000 and JPEG have FF, PNG has 'N' and TIFF 0x2A, 0x2B
// or 0. So the order decides what a refusal costs: the exact signatures are
// looked at first, TIFF, whose test has libtiff parse the file's first
// directory, last.
inline constexpr ImageDecoder kDecoders[] = {
    {"JPEG 2000", jpeg2000::Accept, jpeg2000::Decode, jpeg2000::Release},
    {"JPEG", jpeg::Accept, jpeg::Decode, jpeg::Release},
    {"PNG", png::Accept, png::Decode, png::Release},
    {"TGA", tga::Accept, tga::Decode, tga::Release},
    {"TIFF", tiff::Accept, tiff::Decode, tiff::Release},
};

// The table's decoders by name, for the callers that want one of them.
inline constexpr const ImageDecoder& kJpeg2000Decoder = kDecoders[0];
inline constexpr const ImageDecoder& kJpegDecoder = kDecoders[1];
inline constexpr const ImageDecoder& kPngDecoder = kDecoders[2];
inline constexpr const ImageDecoder& kTgaDecoder = kDecoders[3];
inline constexpr const ImageDecoder& kTiffDecoder = kDecoders[4];

}  // namespace mirelight::platform
