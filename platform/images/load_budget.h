// The processor time one load may take: a backstop behind the per-format
// bounds of the format rooms (formats/). Whatever a library does with a
// file, the hooks it offers (progress monitors, read callbacks, record walks,
// a reader fed in chunks) ask LoadBudgetSpent and end the load as refused
// once the budget is used, so an unknown bomb costs at most the budget.
//
// The budget follows what a real picture costs: a fixed part, a part for
// every byte of the file and one for every pixel announced, at four times
// what a legitimate picture of the format costs (docs/bounds.md gives the
// measurements), so that no legitimate picture comes near it. It counts the
// processor time of the loading thread, which does not grow when the machine
// is busy.
//
// Threads: a budget belongs to the thread that started it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// The fixed part: what a process spends on a small file before it decodes.
inline constexpr std::int64_t kLoadBudgetBaseNanoseconds = 2'000'000'000;
// The part for each byte of the file.
inline constexpr std::int64_t kLoadBudgetNanosecondsPerByte = 100;

// The part for each pixel announced, by format: four times the dearer of the
// two systems' cost of a legitimate 4000 x 3000 picture of random colour dots
// (bench/make_format_pictures.sh, loading_bench), rounded up to 10 ns. JPEG
// takes its progressive cost, TIFF its LZW cost, TGA its run-length cost.
inline constexpr std::int64_t kBmpNanosecondsPerPixel = 190;        // 47 ns
inline constexpr std::int64_t kIcoNanosecondsPerPixel = 270;        // 67 ns
inline constexpr std::int64_t kJpegNanosecondsPerPixel = 620;       // 153 ns
inline constexpr std::int64_t kJpeg2000NanosecondsPerPixel = 3460;  // 864 ns
inline constexpr std::int64_t kPngNanosecondsPerPixel = 320;        // 78 ns
inline constexpr std::int64_t kTgaNanosecondsPerPixel = 270;        // 67 ns
inline constexpr std::int64_t kTiffNanosecondsPerPixel = 330;       // 81 ns
inline constexpr std::int64_t kGifNanosecondsPerPixel = 1300;       // 325 ns
inline constexpr std::int64_t kMetafileNanosecondsPerPixel = 300;   // 74 ns
// A picture that a system picture reader draws into a new image, whatever its
// format: the dearest of the formats those readers take.
inline constexpr std::int64_t kPictureNanosecondsPerPixel =
    std::max({kGifNanosecondsPerPixel, kBmpNanosecondsPerPixel, kIcoNanosecondsPerPixel,
              kJpegNanosecondsPerPixel, kMetafileNanosecondsPerPixel});

// Asking is cheap on every system: the processor clock, dear to read, is read
// only when the time gone since its last reading could have used the budget,
// and then at most once per stride; the tick that tells the time gone is
// looked at once every kLoadBudgetAsksPerLook asks. So a load past its
// budget is refused by the kLoadBudgetAsksPerLook-th ask after it has used
// the budget plus one stride and the tick's resolution (a few milliseconds).
inline constexpr std::int64_t kLoadBudgetClockStrideNanoseconds = 10'000'000;
inline constexpr std::int32_t kLoadBudgetAsksPerLook = 16;

// The budget of a file of `bytes` bytes announcing `pixels` pixels of a
// format that costs `nanoseconds_per_pixel`.
std::int64_t LoadBudgetNanoseconds(std::size_t bytes, std::int64_t pixels,
                                   std::int64_t nanoseconds_per_pixel);

// The calling thread's budget while it lives, started with the file's bytes
// alone. Budgets nest: an inner one (a reader called by another) keeps the
// outer one's start and deadline, so a load is never given its budget twice.
class LoadBudget {
 public:
  explicit LoadBudget(std::size_t file_bytes);
  ~LoadBudget();
  LoadBudget(const LoadBudget&) = delete;
  LoadBudget& operator=(const LoadBudget&) = delete;

 private:
  bool outermost_;
};

// Adds the share of a picture of `pixels` pixels of a format that costs
// `nanoseconds_per_pixel` once a reader has read its size (the largest share
// announced so far counts). No effect without a budget.
void AnnounceLoadPixels(std::int64_t pixels, std::int64_t nanoseconds_per_pixel);

// True once the calling thread's load has used its budget; false when no
// budget is running.
bool LoadBudgetSpent();

// For tests: while alive, every budget started on the calling thread is
// `nanoseconds` long whatever the file (0: spent at the first look).
class LoadBudgetOverride {
 public:
  explicit LoadBudgetOverride(std::int64_t nanoseconds);
  ~LoadBudgetOverride();
  LoadBudgetOverride(const LoadBudgetOverride&) = delete;
  LoadBudgetOverride& operator=(const LoadBudgetOverride&) = delete;

 private:
  std::int64_t previous_;
};

}  // namespace mirelight::platform
