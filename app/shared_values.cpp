/*
 * Hands out the one program-wide record, which is built on the first call.
 */
#include "app/shared_values.h"

namespace mirelight {

SharedValues& ProgramValues() {
  static SharedValues values;
  return values;
}

}  // namespace mirelight
