// The program's one record of the values that cross threads during a pass.
#pragma once

#include "processing/processing.h"

namespace mirelight {

// Starts empty and zero when the program starts and is never reset; the
// stages and the progress window read and write it (see SharedValues for
// which thread touches which field when).
SharedValues& ProgramValues();

}  // namespace mirelight
