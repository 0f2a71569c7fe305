// The program's one record of the values that cross threads during a pass.
#pragma once

#include <string>

#include "processing/processing.h"

namespace mirelight {

// Values that cross threads, owned by whoever runs a pass (the program owns
// one record, tests their own). The search's ProgressPercent and
// DetectedPeriod come with it (SearchValues says who touches them when);
// besides them:
//  - StatusText: written by the analysis stage before it starts the progress
//    thread, read once by that thread (thread start orders the two). Never
//    reset.
//  - BufferRefused: set by a stage that gets no buffer or no image for a
//    picture it has, read by the main thread once the stages' threads have
//    been joined; cleared by the main thread before each pass's stages.
struct SharedValues : SearchValues {
  std::string StatusText;
  bool BufferRefused = false;
};

// Starts empty and zero when the program starts; the stages and the
// progress window read and write it.
SharedValues& ProgramValues();

}  // namespace mirelight
