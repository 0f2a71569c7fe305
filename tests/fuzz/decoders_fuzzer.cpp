// libFuzzer target over the library decoders, in the file loader's order
// (JPEG 2000, JPEG, PNG, TIFF), and over the picture reader that the
// fallback uses. The input goes through a memory file because the decoders
// read by stream and libtiff by name.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/decoders/decoder.h"
#include "platform/image_store.h"
#include "platform/picture.h"

namespace {

using namespace mirelight::platform;

// Images are decoded for real up to this many pixels; larger announced sizes
// still run the acceptance test, which is where sizes are checked.
constexpr std::int64_t kMaxDecodedPixels = std::int64_t{4} << 20;

void RunDecoders(const std::string& path) {
  const ImageDecoder* decoders[] = {&kJpeg2000Decoder, &kJpegDecoder, &kPngDecoder, &kTiffDecoder};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  for (const ImageDecoder* decoder : decoders) {
    std::rewind(file);
    DecodeJob job;
    job.file = file;
    job.path = path.c_str();
    if (!decoder->accept(job)) continue;
    if (std::int64_t{job.width} * job.height <= kMaxDecodedPixels) {
      const std::int64_t stride = BitmapStride(job.width, job.bits_per_pixel);
      auto* bits = static_cast<std::uint8_t*>(std::calloc(stride * job.height, 1));
      if (bits != nullptr) {
        decoder->decode(job, bits, static_cast<std::int32_t>(stride), true);
        std::free(bits);
      }
    }
    decoder->release(job);
    break;
  }
  std::fclose(file);
}

void RunPictureReader(const std::uint8_t* data, std::size_t size) {
  Picture* picture = ReadPicture(data, size, 96, 96);
  if (picture == nullptr) return;
  std::int32_t width = 0, height = 0;
  PictureHimetricSize(*picture, &width, &height);
  const std::int64_t w = std::int64_t{width} * 96 / 2540, h = std::int64_t{height} * 96 / 2540;
  if (w >= 1 && h >= 1 && w * h <= kMaxDecodedPixels) {
    if (auto bitmap = NewBitmap(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 24)) {
      DrawPicture(*picture, *bitmap);
    }
  }
  FreePicture(picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("mirelight-fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  RunDecoders("/proc/self/fd/" + std::to_string(fd));
  RunPictureReader(data, size);
  return 0;
}
