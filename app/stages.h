// The processing stages of a pass and the progress window shown during the
// period search.
//
// Threads: the main thread runs each stage through RunStage, which blocks
// until the stage's thread has ended, so stages never overlap and the image
// store is used by one thread at a time. The stages share ProgramValues();
// no lock is taken here.
#pragma once

#include <cstdint>

#include "processing/processing.h"

namespace mirelight {

// The text the progress window shows during the period search.
inline constexpr const char* kAnalyzingText = "Analyzing image...";

// A stage: one argument, a result nobody reads.
using Stage = std::int32_t (*)(std::int32_t argument);

// Runs `stage(argument)` on a worker thread of its own and returns when that
// thread has ended, or at once (the stage skipped) when it cannot start.
void RunStage(Stage stage, std::int32_t argument);

// Finds the repeat period of the source image (image 0): sets StatusText,
// runs the search with the progress window on a thread of its own, and
// leaves the period in DetectedPeriod (unchanged when the search accepts no
// shift) and ProgressPercent at 100. Does nothing more when there is no
// image 0 or no pixel buffer for it (BufferRefused is then set). Returns 0.
std::int32_t AnalysisStage(std::int32_t ignored);

// Makes the revealed image (image 1), W - p pixels wide and as high as the
// source, from image 0 and p = DetectedPeriod. Sources of fewer than 24 bits
// per pixel give a 24-bit revealed image, others keep their depth. Makes no
// image when there is no image 0, when p is not within 0..W-1 or when a
// buffer or the image cannot be had (which sets BufferRefused). Returns 0.
std::int32_t DifferenceStage(std::int32_t ignored);

// Stretches the levels of image `image` in place. Returns 1 when the image
// was rewritten, 0 when there is no such image, no buffer (BufferRefused is
// then set), or a channel is flat (the image is then left as it was).
std::int32_t LevelStage(std::int32_t image);

// Reads image `number` of the store into a new pixel buffer and describes it
// with the store's width, height and depth. The descriptor's pixels are null
// when the number holds no image or no buffer can be had (which sets
// BufferRefused); otherwise the caller frees them with FreePixelBuffer.
ImageDescriptor ReadStoreImage(std::int32_t number);

// Thread body of the progress window (window 3, a bar and a label): shows it
// once the search has run for more than a second, unless ProgressPercent
// already reads 100, and closes it as soon as it reads 100. Close requests
// are taken and ignored. Returns 0.
std::int32_t ProgressWindowThread(std::int32_t ignored);

// The clock of the progress window's delay, in milliseconds:
// platform::MonotonicMilliseconds unless a test sets another (null restores
// it). Set it before the window's thread starts.
using MillisecondClock = std::int64_t (*)();
void SetProgressClock(MillisecondClock clock);

}  // namespace mirelight
