// The thread layer and the monotonic clock.
//
// Threads are numbered from 1; 0 is never a thread. All calls may be made
// from any thread; the table is guarded inside the layer.
#pragma once

#include <cstdint>

namespace mirelight::platform {

// A thread body: one signed 32-bit argument, a result nobody reads.
using ThreadProcedure = std::int32_t (*)(std::int32_t argument);

// Starts `procedure(argument)` on a new thread and returns its number, or 0
// when the thread cannot be started. Releases the handles of threads that
// have ended since the last call first.
std::int32_t StartThread(ThreadProcedure procedure, std::int32_t argument);

// Waits without a time limit until thread `number` has ended. Returns at once
// for 0, for a number that belongs to no thread and for a thread that has
// already ended. Everything the thread did happens before the return.
void WaitThread(std::int32_t number);

// Releases the handles of every thread started so far, at shutdown. Threads
// that still run are not waited for; they are left to end on their own.
void ReleaseAllThreads();

// Milliseconds since an arbitrary moment (not the time of day), never
// going back.
std::int64_t MonotonicMilliseconds();

}  // namespace mirelight::platform
