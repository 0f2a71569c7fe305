#include "platform/threads.h"

#include <pthread.h>
#include <time.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace mirelight::platform {

namespace {

struct ThreadRecord {
  std::int32_t number = 0;
  pthread_t handle{};
  ThreadProcedure procedure = nullptr;
  std::int32_t argument = 0;
  bool ended = false;
  bool detached = false;  // left out of the table at shutdown; frees itself
};

std::mutex table_mutex;
std::condition_variable thread_ended;
std::vector<std::unique_ptr<ThreadRecord>> table;  // started, handle not yet released
std::int32_t last_number = 0;

ThreadRecord* Find(std::int32_t number) {
  for (auto& record : table) {
    if (record->number == number) return record.get();
  }
  return nullptr;
}

// Joins the threads that have ended and forgets them.
void ReleaseEndedLocked() {
  std::erase_if(table, [](const std::unique_ptr<ThreadRecord>& record) {
    if (!record->ended) return false;
    pthread_join(record->handle, nullptr);  // it is past its last step already
    return true;
  });
}

void* ThreadMain(void* context) {
  // A record in the table is freed by another thread only after `ended` is
  // set; one detached at shutdown is freed here.
  auto* record = static_cast<ThreadRecord*>(context);
  record->procedure(record->argument);  // both set before the thread started
  std::unique_lock lock(table_mutex);
  if (record->detached) {
    lock.unlock();
    delete record;
    return nullptr;
  }
  record->ended = true;
  thread_ended.notify_all();
  return nullptr;
}

}  // namespace

std::int32_t StartThread(ThreadProcedure procedure, std::int32_t argument) {
  if (procedure == nullptr) return 0;
  std::lock_guard lock(table_mutex);
  ReleaseEndedLocked();

  auto record = std::make_unique<ThreadRecord>();
  std::int32_t number = last_number;
  do {
    number = number == INT32_MAX ? 1 : number + 1;
  } while (Find(number) != nullptr);
  record->number = number;
  record->procedure = procedure;
  record->argument = argument;
  if (pthread_create(&record->handle, nullptr, ThreadMain, record.get()) != 0) return 0;
  last_number = number;
  table.push_back(std::move(record));
  return number;
}

void WaitThread(std::int32_t number) {
  if (number == 0) return;
  std::unique_lock lock(table_mutex);
  // Look the record up on every wake: StartThread may release it meanwhile.
  thread_ended.wait(lock, [number] {
    const ThreadRecord* record = Find(number);
    return record == nullptr || record->ended;
  });
}

void ReleaseAllThreads() {
  std::lock_guard lock(table_mutex);
  for (auto& record : table) {
    if (record->ended) {
      pthread_join(record->handle, nullptr);
    } else {
      pthread_detach(record->handle);
      record->detached = true;
      (void)record.release();  // its thread frees it when it ends
    }
  }
  table.clear();
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace mirelight::platform
