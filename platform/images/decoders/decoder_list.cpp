/*
 * Keeps registered decoders in a fixed array of at most sixteen, in registration order;
 * RegisterDecoder appends and RegisteredDecoders hands back the array and its count.
 */
#include "platform/images/decoders/decoder.h"

namespace mirelight::platform {

namespace {

constexpr int kMaxDecoders = 16;
const ImageDecoder* g_decoders[kMaxDecoders] = {};
int g_decoder_count = 0;

}  // namespace

void RegisterDecoder(const ImageDecoder* decoder) {
  // A null decoder, or any decoder once the list is full, is dropped without any error.
  if (decoder == nullptr || g_decoder_count == kMaxDecoders) return;
  for (int i = 0; i < g_decoder_count; ++i) {
    if (g_decoders[i] == decoder) return;
  }
  g_decoders[g_decoder_count++] = decoder;
}

const ImageDecoder* const* RegisteredDecoders(int* count) {
  if (count != nullptr) *count = g_decoder_count;
  return g_decoders;
}

}  // namespace mirelight::platform
