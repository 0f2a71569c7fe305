// The thread table over the system's threads: a handle per started thread,
// released once the thread has ended and a later start or the shutdown
// comes by.
#include "platform/threads.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace mirelight::platform {

namespace {

struct ThreadStart {
  ThreadProcedure procedure;
  std::int32_t argument;
};

struct ThreadRecord {
  std::int32_t number = 0;
  HANDLE handle = nullptr;
};

std::mutex table_mutex;
std::vector<ThreadRecord> table;  // started, handle not yet released
std::int32_t last_number = 0;

bool NumberInUse(std::int32_t number) {
  for (const ThreadRecord& record : table) {
    if (record.number == number) return true;
  }
  return false;
}

bool Ended(HANDLE handle) {
  return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

void ReleaseEndedLocked() {
  std::erase_if(table, [](const ThreadRecord& record) {
    if (!Ended(record.handle)) return false;
    CloseHandle(record.handle);
    return true;
  });
}

DWORD WINAPI ThreadMain(void* context) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(context));
  start->procedure(start->argument);
  return 0;
}

}  // namespace

std::int32_t StartThread(ThreadProcedure procedure, std::int32_t argument) {
  if (procedure == nullptr) return 0;
  std::lock_guard lock(table_mutex);
  ReleaseEndedLocked();

  std::int32_t number = last_number;
  do {
    number = number == INT32_MAX ? 1 : number + 1;
  } while (NumberInUse(number));
  auto start = std::make_unique<ThreadStart>(ThreadStart{procedure, argument});
  const HANDLE handle = CreateThread(nullptr, 0, ThreadMain, start.get(), 0, nullptr);
  if (handle == nullptr) return 0;
  (void)start.release();  // the thread frees it
  last_number = number;
  table.push_back({number, handle});
  return number;
}

void WaitThread(std::int32_t number) {
  if (number == 0) return;
  HANDLE handle = nullptr;
  {
    // A handle of its own, so that a StartThread meanwhile may release the
    // table's copy.
    std::lock_guard lock(table_mutex);
    for (const ThreadRecord& record : table) {
      if (record.number == number &&
          !DuplicateHandle(GetCurrentProcess(), record.handle, GetCurrentProcess(), &handle,
                           SYNCHRONIZE, FALSE, 0)) {
        handle = nullptr;
      }
    }
  }
  if (handle == nullptr) return;
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

void ReleaseAllThreads() {
  std::lock_guard lock(table_mutex);
  // Closing a handle neither waits for nor stops its thread.
  for (const ThreadRecord& record : table) CloseHandle(record.handle);
  table.clear();
}

std::int64_t MonotonicMilliseconds() {
  return static_cast<std::int64_t>(GetTickCount64());
}

}  // namespace mirelight::platform
