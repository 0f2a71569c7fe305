// A fixture for tests of the image store and what fills it.
#pragma once

#include <gtest/gtest.h>

#include "platform/image_store.h"

namespace mirelight::testing {

// Each test starts and ends with an empty image store, so tests do not see
// each other's images.
class EmptyImageStore : public ::testing::Test {
 protected:
  void SetUp() override { platform::FreeAllImages(); }
  void TearDown() override { platform::FreeAllImages(); }
};

}  // namespace mirelight::testing
