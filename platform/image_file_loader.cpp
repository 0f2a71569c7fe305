#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/decoders/decoder.h"
#include "platform/image_readers.h"
#include "platform/image_store.h"
#include "platform/regular_file.h"

namespace mirelight::platform {

namespace {

// Our readers take the whole file; no bitmap or icon the store can hold is
// this large.
constexpr std::int64_t kMaxReaderFileBytes = std::int64_t{1} << 31;

struct FileData {
  std::unique_ptr<std::uint8_t[], FreeDeleter> bytes;
  std::size_t size = 0;
};

// The whole file; false when it is empty, too large or cannot be read.
bool ReadWholeFile(int fd, FileData& data) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0 || info.st_size > kMaxReaderFileBytes) {
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  data.bytes.reset(static_cast<std::uint8_t*>(std::malloc(size)));
  if (data.bytes == nullptr) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data.bytes.get() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  data.size = done;  // a file that shrank while being read is what was read
  return done > 0;
}

// Offers the file to the decoders in list order; the first that accepts
// makes the image.
std::unique_ptr<Bitmap> DecodeWithList(const char* path) {
  DecodeJob job;
  job.path = path;
  job.file = std::fopen(path, "rb");
  if (job.file == nullptr) return nullptr;

  int count = 0;
  const ImageDecoder* const* decoders = RegisteredDecoders(&count);
  const ImageDecoder* chosen = nullptr;
  for (int i = 0; i < count && chosen == nullptr; ++i) {
    std::rewind(job.file);
    job.width = job.height = job.bits_per_pixel = 0;
    job.state = nullptr;
    if (decoders[i]->accept(job)) chosen = decoders[i];
  }

  std::unique_ptr<Bitmap> bitmap;
  if (chosen != nullptr) {
    // Sizes come from the file: refuse what the store cannot hold before
    // anything is allocated for it.
    if ((job.bits_per_pixel == 24 || job.bits_per_pixel == 32) &&
        ImageSizeAllowed(job.width, job.height)) {
      bitmap = NewBitmap(job.width, job.height, job.bits_per_pixel);
    }
    if (bitmap != nullptr) {
      // The decode step's own outcome is not examined: a picture whose data
      // fail midway keeps what was decoded.
      chosen->decode(job, bitmap->bits.get(), bitmap->stride, bitmap->bottom_up);
    }
    chosen->release(job);
  }
  std::fclose(job.file);
  return bitmap;
}

}  // namespace

ImageHandle LoadImageFile(std::int32_t number, const char* path) {
  FreeImage(number);
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  std::uint8_t start[6] = {};
  const ssize_t got = pread(fd, start, sizeof start, 0);

  std::unique_ptr<Bitmap> image;
  FileData data;
  if (got >= 2 && start[0] == 'B' && start[1] == 'M') {
    // A "BM" file is a bitmap or nothing: never offered to the others.
    if (ReadWholeFile(fd, data)) image = ReadBitmapFile(data.bytes.get(), data.size);
    close(fd);
    return image != nullptr ? StoreImage(number, std::move(image)) : nullptr;
  }
  // Only a file that starts like an icon directory is read whole for the
  // icon attempt.
  const bool icon_like = got == 6 && start[0] == 0 && start[1] == 0 && start[2] == 1 &&
                         start[3] == 0 && (start[4] != 0 || start[5] != 0);
  if (icon_like && ReadWholeFile(fd, data)) image = ReadIconFile(data.bytes.get(), data.size);
  close(fd);
  // An icon's colour bitmap, built by the icon reader, is 32 bits deep.
  if (image == nullptr) image = DecodeWithList(path);
  return image != nullptr ? StoreImage(number, std::move(image)) : nullptr;
}

}  // namespace mirelight::platform
