#include "platform/images/load_gate.h"

#include <atomic>

#include "platform/image_store.h"
#include "platform/images/load_budget.h"
#include "system_memory/available_memory.h"

namespace mirelight::platform {

namespace {

std::atomic<PassMemoryModel> g_model{nullptr};

constexpr std::int64_t kNotRead = -2;

thread_local int t_open_records = 0;
thread_local bool t_memory_refused = false;
// The figure of the outermost open record, read at its first picture.
thread_local std::int64_t t_available = kNotRead;

// The memory the process may take now. One load asks the system once: a
// reading costs 0.3 to 0.4 ms (a dozen /proc and /sys files, measured on a
// busy Linux machine), and an icon may offer the gate thousands of images.
std::int64_t Available() {
  if (t_open_records == 0) return AvailableMemoryBytes();
  if (t_available == kNotRead) t_available = AvailableMemoryBytes();
  return t_available;
}

// Whether the pass over the picture fits in what the process may take now;
// it does whenever either side is unknown.
bool PassFits(std::int64_t width, std::int64_t height, std::int32_t bits_per_pixel) {
  const PassMemoryModel model = g_model.load(std::memory_order_relaxed);
  if (model == nullptr) return true;
  const std::int64_t available = Available();
  if (available < 0) return true;
  return model(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
               bits_per_pixel) <= available;
}

}  // namespace

PassMemoryModel SetPassMemoryModel(PassMemoryModel model) {
  return g_model.exchange(model, std::memory_order_relaxed);
}

Admission AdmitDecodedPicture(std::int64_t width, std::int64_t height, std::int32_t bits_per_pixel,
                              std::int64_t nanoseconds_per_pixel) {
  if (!ImageSizeAllowed(width, height)) return Admission::kOverLimit;
  if (!PassFits(width, height, bits_per_pixel)) {
    NoteLoadMemoryRefused();
    return Admission::kNoMemory;
  }
  AnnounceLoadPixels(width * height, nanoseconds_per_pixel);
  return Admission::kAdmitted;
}

Admission AdmitPicture(std::int64_t width, std::int64_t height, std::int32_t bits_per_pixel) {
  return AdmitDecodedPicture(width, height, bits_per_pixel, kPictureNanosecondsPerPixel);
}

LoadGateRecord::LoadGateRecord() : outer_(t_memory_refused) {
  if (t_open_records++ == 0) t_available = kNotRead;
  t_memory_refused = false;
}

LoadGateRecord::~LoadGateRecord() {
  --t_open_records;
  t_memory_refused = outer_;
}

bool LoadGateRecord::RefusedForMemory() const {
  return t_memory_refused;
}

void NoteLoadMemoryRefused() {
  if (t_open_records > 0) t_memory_refused = true;
}

}  // namespace mirelight::platform
