// What asking a load's budget costs: the time of one LoadBudgetSpent call
// while a budget runs that the asks never spend, the least of five rounds
// of a quarter of a second each. A decoder asks about once for every row,
// strip or chunk, so this is the figure to set against a load's own cost.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/images/load_budget.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr auto kRoundTime = std::chrono::milliseconds(250);
constexpr int kAsksBetweenLooks = 100;

double NanosecondsPerAsk() {
  const mirelight::platform::LoadBudget budget(std::size_t{1} << 40);
  std::int64_t asks = 0, spent = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  while (now - start < kRoundTime) {
    for (int i = 0; i < kAsksBetweenLooks; ++i) spent += mirelight::platform::LoadBudgetSpent();
    asks += kAsksBetweenLooks;
    now = Clock::now();
  }
  if (spent != 0) std::fprintf(stderr, "the budget was spent\n");
  return std::chrono::duration<double, std::nano>(now - start).count() / asks;
}

}  // namespace

int main() {
  double least = NanosecondsPerAsk();
  for (int round = 1; round < kRounds; ++round) least = std::min(least, NanosecondsPerAsk());
  std::printf("LoadBudgetSpent: %.1f ns per ask\n", least);
  return 0;
}
