// Times the pure computations on generated stereograms, and the plain scalar
// period search beside the real one so that the ratio shows the speed-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/scalar_search.h"
#include "processing/processing.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1024, 768}, {1920, 1080}, {4000, 3000}};

std::vector<Pixel> Stereogram(int width, int height) {
  const int period = width / 8;
  return testing::MakeStereogram(width, height, period,
                                 {width / 3, height / 3, 2 * width / 3, 2 * height / 3},
                                 period / 10, 2024);
}

ImageDescriptor Describe(std::vector<Pixel>& pixels, int width, int height) {
  return {pixels.data(), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 24};
}

double SearchPairs(int width, int height) {
  double pairs = 0;
  for (int s = width >> 4; s <= width >> 2; ++s) pairs += ((height + 1) / 2) * double(width - s);
  return pairs;
}

void BM_FindRepeatPeriod(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<Pixel> pixels = Stereogram(width, height);
  ImageDescriptor source = Describe(pixels, width, height);
  SharedValues shared;
  for (auto _ : state) {
    FindRepeatPeriod(source, shared);
    benchmark::DoNotOptimize(shared.DetectedPeriod);
  }
  state.counters["pairs/s"] =
      benchmark::Counter(SearchPairs(width, height), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScalarRepeatPeriod(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<Pixel> pixels = Stereogram(width, height);
  ImageDescriptor source = Describe(pixels, width, height);
  for (auto _ : state) benchmark::DoNotOptimize(bench::ScalarRepeatPeriod(source, 0));
  state.counters["pairs/s"] =
      benchmark::Counter(SearchPairs(width, height), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MakeDifferenceImage(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<Pixel> pixels = Stereogram(width, height);
  ImageDescriptor source = Describe(pixels, width, height);
  std::vector<Pixel> out(static_cast<std::size_t>(width) * height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MakeDifferenceImage(source, width / 8, out.data()));
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(double(width) * height, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StretchLevels(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<Pixel> pixels = Stereogram(width, height);
  std::vector<Pixel> work = pixels;
  for (auto _ : state) {
    state.PauseTiming();
    work = pixels;
    state.ResumeTiming();
    benchmark::DoNotOptimize(StretchLevels(work.data(), width * height));
  }
  state.counters["pixels/s"] =
      benchmark::Counter(double(width) * height, benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const Size& s : kSizes) b->Args({s.width, s.height});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindRepeatPeriod)->Apply(Sizes);
BENCHMARK(BM_ScalarRepeatPeriod)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_MakeDifferenceImage)->Apply(Sizes);
BENCHMARK(BM_StretchLevels)->Apply(Sizes);

// Prints the search's speed-up over the scalar transcription per size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      const std::string family = name.substr(0, slash);
      std::string args = name.substr(slash);
      args = args.substr(0, args.find("/iterations:"));
      if (family == "BM_FindRepeatPeriod") fast_[args] = run.GetAdjustedRealTime();
      if (family == "BM_ScalarRepeatPeriod") scalar_[args] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nPeriod search speed-up over the plain scalar transcription:\n");
    for (const auto& [args, fast] : fast_) {
      auto it = scalar_.find(args);
      if (it != scalar_.end() && fast > 0) {
        std::printf("  %-16s %8.1fx\n", args.c_str() + 1, it->second / fast);
      }
    }
  }

 private:
  std::map<std::string, double> fast_, scalar_;
};

}  // namespace
}  // namespace mirelight

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  mirelight::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
