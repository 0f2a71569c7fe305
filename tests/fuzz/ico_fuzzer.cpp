// libFuzzer target: the icon reader (fuzz_harness.h).
#include "tests/fuzz/fuzz_harness.h"

using namespace mirelight;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::FuzzIconReader(data, size);
}
