// The thread layer and the monotonic clock, as every system provides them.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace mirelight::platform {
namespace {

// Releases what the tests leave in the table, as the program's shutdown does.
class ReleaseThreadsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseAllThreads(); }
};
const auto* const release_at_end = ::testing::AddGlobalTestEnvironment(new ReleaseThreadsAtEnd);

std::atomic<int> runs{0};
std::atomic<int> release_gate{0};

std::int32_t CountRun(std::int32_t argument) {
  runs += argument;
  return 0;
}

std::int32_t WaitForGate(std::int32_t argument) {
  while (release_gate.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  runs += argument;
  return 0;
}

int plain_value = 0;  // written by a thread, read after the wait without atomics
std::int32_t WritePlain(std::int32_t argument) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  plain_value = argument;
  return 0;
}

TEST(Threads, WaitReturnsAfterTheThreadAndSeesItsWrites) {
  const std::int32_t number = StartThread(WritePlain, 77);
  ASSERT_GT(number, 0);
  WaitThread(number);
  EXPECT_EQ(plain_value, 77);
  WaitThread(number);  // ended: returns at once
}

TEST(Threads, NumbersAreDistinctAndNeverZero) {
  runs = 0;
  std::set<std::int32_t> numbers;
  for (int i = 0; i < 200; ++i) {
    const std::int32_t number = StartThread(CountRun, 1);
    ASSERT_GT(number, 0);
    numbers.insert(number);
    WaitThread(number);
  }
  EXPECT_EQ(numbers.size(), 200u);
  EXPECT_EQ(runs, 200);
}

TEST(Threads, WaitOnNoThreadReturnsAtOnce) {
  WaitThread(0);
  WaitThread(-1);
  WaitThread(1 << 30);
  EXPECT_EQ(StartThread(nullptr, 0), 0);
}

TEST(Threads, SeveralWaitersOnOneThread) {
  runs = 0;
  release_gate = 0;
  const std::int32_t number = StartThread(WaitForGate, 5);
  ASSERT_GT(number, 0);
  std::atomic<int> done{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      WaitThread(number);
      if (runs == 5) ++done;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done, 0);
  // Starting another thread releases ended handles only, not the running one.
  WaitThread(StartThread(CountRun, 0));
  EXPECT_EQ(done, 0);
  release_gate = 1;
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(done, 4);
}

TEST(Threads, ReleaseAllLeavesRunningThreadsAlone) {
  runs = 0;
  release_gate = 0;
  const std::int32_t running = StartThread(WaitForGate, 3);
  const std::int32_t ended = StartThread(CountRun, 1);
  ASSERT_GT(running, 0);
  ASSERT_GT(ended, 0);
  WaitThread(ended);
  ReleaseAllThreads();
  WaitThread(running);  // forgotten: returns at once
  release_gate = 1;
  // The forgotten thread still runs to its end; the bound only ends a wait
  // that fails.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (runs != 4 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(runs, 4);
  EXPECT_GT(StartThread(CountRun, 0), 0);
}

TEST(MonotonicMilliseconds, CountsMilliseconds) {
  // Against the standard clock read around it, however long the sleep
  // takes: within one tick of the system's counter (some 16 ms on Windows).
  const auto outer_start = std::chrono::steady_clock::now();
  const std::int64_t start = MonotonicMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::int64_t elapsed = MonotonicMilliseconds() - start;
  const auto outer = std::chrono::steady_clock::now() - outer_start;
  EXPECT_GE(elapsed, 49);
  EXPECT_LE(elapsed, std::chrono::duration_cast<std::chrono::milliseconds>(outer).count() + 16);
}

}  // namespace
}  // namespace mirelight::platform
