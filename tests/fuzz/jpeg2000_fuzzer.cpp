// libFuzzer target: the JPEG 2000 decoder of the table (fuzz_harness.h).
#include "tests/fuzz/fuzz_harness.h"

using namespace mirelight;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::FuzzDecoder(platform::kJpeg2000Decoder, data, size);
}
