// The progress window's clock in the tests: each reading returns `now` and
// then adds `step` to it, and is counted, so that a test can tell when the
// window's thread has looked at the clock again. How fast the machine runs
// decides nothing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/stages.h"

namespace mirelight::testing {

struct ProgressClock {
  static inline std::mutex mutex;
  static inline std::condition_variable read;
  static inline std::int64_t now = 0;
  static inline std::int64_t step = 0;
  static inline std::int64_t readings = 0;

  static std::int64_t Read() {
    std::lock_guard lock(mutex);
    ++readings;
    read.notify_all();
    const std::int64_t reading = now;
    now += step;
    return reading;
  }
  static void Set(std::int64_t time, std::int64_t each_step = 0) {
    std::lock_guard lock(mutex);
    now = time;
    step = each_step;
  }
  static std::int64_t Readings() {
    std::lock_guard lock(mutex);
    return readings;
  }
  // Waits until the clock has been read twice more: the thread has then
  // acted on a reading taken after this call began. The bound only ends a
  // test that fails.
  static bool WaitForTwoReadings() {
    std::unique_lock lock(mutex);
    const std::int64_t seen = readings;
    return read.wait_for(lock, std::chrono::minutes(1), [seen] { return readings >= seen + 2; });
  }
};

// Puts the clock at 0, standing still, in front of the window for each test.
class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(ProgressClock::mutex);
      ProgressClock::readings = 0;
    }
    ProgressClock::Set(0);
    SetProgressClock(ProgressClock::Read);
  }
  void TearDown() override { SetProgressClock(nullptr); }
};

}  // namespace mirelight::testing
