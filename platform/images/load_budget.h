// The processor time one load may take: a backstop behind the per-format
// bounds of the format rooms and their readers. Whatever a library does with a
// file, the hooks it offers (progress monitors, read callbacks, record walks,
// a reader fed in chunks) ask LoadBudgetSpent and end the load as refused
// once the budget is used, so an unknown bomb costs at most the budget.
//
// The budget follows what a real picture costs: a fixed part, a part for
// every byte of the file and one for every pixel announced, so that no
// legitimate picture comes near it. It counts the processor time of the
// loading thread, which does not grow when the machine is busy.
//
// Threads: a budget belongs to the thread that started it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

inline constexpr std::int64_t kLoadBudgetBaseNanoseconds = 2'000'000'000;
inline constexpr std::int64_t kLoadBudgetNanosecondsPerByte = 100;
inline constexpr std::int64_t kLoadBudgetNanosecondsPerPixel = 250;

// The budget of a file of `bytes` bytes announcing `pixels` pixels.
std::int64_t LoadBudgetNanoseconds(std::size_t bytes, std::int64_t pixels);

// The calling thread's budget while it lives, started with the file's bytes
// alone. Budgets nest: an inner one (a reader called by another) keeps the
// outer one's start and deadline, so a load is never given its budget twice.
class LoadBudget {
 public:
  explicit LoadBudget(std::size_t file_bytes);
  ~LoadBudget();
  LoadBudget(const LoadBudget&) = delete;
  LoadBudget& operator=(const LoadBudget&) = delete;

 private:
  bool outermost_;
};

// Adds the share of a picture of `pixels` pixels once a reader has read its
// size (the largest announced so far counts). No effect without a budget.
void AnnounceLoadPixels(std::int64_t pixels);

// True once the calling thread's load has used its budget; false when no
// budget is running.
bool LoadBudgetSpent();

// For tests: while alive, every budget started on the calling thread is
// `nanoseconds` long whatever the file (0: spent at the first look).
class LoadBudgetOverride {
 public:
  explicit LoadBudgetOverride(std::int64_t nanoseconds);
  ~LoadBudgetOverride();
  LoadBudgetOverride(const LoadBudgetOverride&) = delete;
  LoadBudgetOverride& operator=(const LoadBudgetOverride&) = delete;

 private:
  std::int64_t previous_;
};

}  // namespace mirelight::platform
