// Options for the address sanitizer builds of the image and loading tests, however the
// binary is started. No single allocation may reach 2 GiB: no image the
// store holds needs one, so a larger request comes from a size that a file
// announced and nobody checked. Other builds ignore this function.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=2048";
}
