// The loader's side of the gate that every route's picture passes
// (AdmitPicture, image_store.h): the record of a load's refusals for memory,
// which the readers that can only answer null leave behind for the loader.
//
// Threads: a record belongs to the thread that made it.
#pragma once

#include <cstdint>

#include "platform/image_store.h"

namespace mirelight::platform {

// While alive, notes whether the calling thread's gate refused a picture for
// memory or a bitmap could not be had (NoteLoadMemoryRefused). Records nest:
// each starts clear and gives the outer one back its own on its end. The
// gate reads the memory the process may take once per outermost record, at
// its first picture, and weighs every later picture of the load against that.
class LoadGateRecord {
 public:
  LoadGateRecord();
  ~LoadGateRecord();
  LoadGateRecord(const LoadGateRecord&) = delete;
  LoadGateRecord& operator=(const LoadGateRecord&) = delete;

  bool RefusedForMemory() const;

 private:
  bool outer_;
};

// Notes in the calling thread's record, if any, that memory was refused.
void NoteLoadMemoryRefused();

// AdmitPicture for a reader of the file loader, which knows its format: an
// admitted picture's pixels get the budget's share at the format's
// `nanoseconds_per_pixel` (load_budget.h).
Admission AdmitDecodedPicture(std::int64_t width, std::int64_t height, std::int32_t bits_per_pixel,
                              std::int64_t nanoseconds_per_pixel);

}  // namespace mirelight::platform
