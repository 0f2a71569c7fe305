/*
 * Puts the five built-in decoders into the shared list; registration order becomes list order, so
 * JPEG 2000 comes first.
 */
#include "platform/images/decoders/decoder.h"

namespace mirelight::platform {

void RegisterBuiltinDecoders() {
  RegisterDecoder(&kJpeg2000Decoder);
  RegisterDecoder(&kJpegDecoder);
  RegisterDecoder(&kPngDecoder);
  RegisterDecoder(&kTgaDecoder);
  RegisterDecoder(&kTiffDecoder);
}

}  // namespace mirelight::platform
