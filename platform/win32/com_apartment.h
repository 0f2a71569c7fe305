// The calling thread in a single-threaded COM apartment for a scope, as the
// system's file dialog and picture objects want. A thread that is in one
// already (the main thread, since StartDesktop) stays in it.
#pragma once

#include <objbase.h>

namespace mirelight::platform::win32 {

class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
};

}  // namespace mirelight::platform::win32
