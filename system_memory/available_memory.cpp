/*
 * Returns the system's memory figure unless an override is set in one atomic that every thread
 * reads; each override restores, when destroyed, the value it replaced, so overrides can nest.
 */
#include "system_memory/available_memory.h"

#include <atomic>

namespace mirelight {

namespace {

// -2, because -1 already means the system gives no figure.
constexpr std::int64_t kNoOverride = -2;

std::atomic<std::int64_t> g_override{kNoOverride};

}  // namespace

std::int64_t AvailableMemoryBytes() {
  const std::int64_t bytes = g_override.load(std::memory_order_relaxed);
  return bytes != kNoOverride ? bytes : SystemAvailableMemoryBytes();
}

AvailableMemoryOverride::AvailableMemoryOverride(std::int64_t bytes)
    : previous_(g_override.exchange(bytes, std::memory_order_relaxed)) {}

AvailableMemoryOverride::~AvailableMemoryOverride() {
  g_override.store(previous_, std::memory_order_relaxed);
}

}  // namespace mirelight
