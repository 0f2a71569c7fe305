// Times the pure computations on generated stereograms, the plain scalar
// period search beside the real one, the processor's own SAD throughput, and
// (with the platform layer) a whole pass against a JPEG decode of the same
// picture. Ends with a short table of the ratios of this one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/sad_throughput.h"
#include "bench/scalar_search.h"
#include "processing/processing.h"
#include "processing/sad_kernels.h"
#include "tests/support/stereogram.h"

#ifdef MIRELIGHT_BENCH_PLATFORM
#include "platform/image_store.h"
#include "tests/support/jpeg_encoder.h"
#endif

namespace mirelight {
namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1024, 768}, {1920, 1080}, {4000, 3000}, {8000, 6000}};

// Above 3000 rows the scalar search, which would take minutes, runs on the
// picture's first 1000 rows only; its rate in pairs per second does not
// depend on the height.
constexpr int kScalarRowsAbove3000 = 1000;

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
  if (shared.DetectedPeriod != width / 8) state.SkipWithError("wrong period");
  state.counters["pairs/s"] =
      benchmark::Counter(SearchPairs(width, height), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScalarRepeatPeriod(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int rows = height > 3000 ? kScalarRowsAbove3000 : height;
  std::vector<Pixel> pixels = Stereogram(width, height);
  ImageDescriptor source = Describe(pixels, width, rows);
  for (auto _ : state) benchmark::DoNotOptimize(bench::ScalarRepeatPeriod(source, 0));
  if (rows < height) state.SetLabel("rows 0.." + std::to_string(rows - 1) + " only");
  state.counters["pairs/s"] =
      benchmark::Counter(SearchPairs(width, rows), benchmark::Counter::kIsIterationInvariantRate);
}

// Pixel pairs per second of one of the cache-resident throughput loops.
void RunThroughput(benchmark::State& state, double (*loop)(std::int64_t, std::uint64_t*)) {
  std::uint64_t sink = 0;
  double pairs = 0;
  for (auto _ : state) {
    pairs += loop(20000, &sink);
    benchmark::DoNotOptimize(sink);
  }
  state.counters["pairs/s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
}

void BM_SadThroughput(benchmark::State& state) {
  RunThroughput(state, bench::SadThroughputPairs);
  state.SetLabel(bench::SadThroughputPath());
}

void BM_DoubleBlockThroughput(benchmark::State& state) {
  RunThroughput(state, bench::DoubleBlockThroughputPairs);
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
  // A difference image: mostly black, bright where the patch is.
  std::vector<Pixel> pixels = Stereogram(width, height);
  ImageDescriptor source = Describe(pixels, width, height);
  std::vector<Pixel> difference(static_cast<std::size_t>(width) * height);
  MakeDifferenceImage(source, width / 8, difference.data());
  const std::int32_t count = (width - width / 8) * height;
  std::vector<Pixel> work = difference;
  for (auto _ : state) {
    state.PauseTiming();
    work = difference;
    state.ResumeTiming();
    benchmark::DoNotOptimize(StretchLevels(work.data(), count));
  }
  state.counters["pixels/s"] =
      benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const Size& s : kSizes) b->Args({s.width, s.height});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SadThroughput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleBlockThroughput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRepeatPeriod)->Apply(Sizes);
BENCHMARK(BM_ScalarRepeatPeriod)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_MakeDifferenceImage)->Apply(Sizes);
BENCHMARK(BM_StretchLevels)->Apply(Sizes);

#ifdef MIRELIGHT_BENCH_PLATFORM
constexpr int kPassWidth = 4000, kPassHeight = 3000;
constexpr int kViewWidth = 1152, kViewHeight = 864;

// Processor time of the calling thread, for the steps of a pass.
double ThreadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The steps of a pass, and the time spent in each over the timed passes.
enum Step { kBuffers, kRead, kSearch, kDifference, kCreate, kWrite, kStretch, kResize, kSteps };
constexpr const char* kStepNames[kSteps] = {"pixel buffers (allocate, free)",
                                            "reads (GetImagePixels x3)",
                                            "period search",
                                            "difference image",
                                            "create image 1",
                                            "writes (SetImagePixels x2)",
                                            "level stretch",
                                            "resize to 1152x864"};
double g_step_ms[kSteps];       // running totals of every pass
double g_pass_step_ms[kSteps];  // per pass, over BM_Pass's timed passes

// Charges the time since the last mark to a step.
class StepClock {
 public:
  StepClock() : last_(ThreadMs()) {}
  void Mark(Step step) {
    const double now = ThreadMs();
    g_step_ms[step] += now - last_;
    last_ = now;
  }

 private:
  double last_;
};

// What a pass does after loading, stage by stage, with the image store:
// read the source and search, read it again and make the difference image,
// free the source, stretch the revealed image, fit it to the view.
void Pass() {
  using namespace platform;
  StepClock clock;
  const std::int32_t width = ImageWidth(0), height = ImageHeight(0);
  SharedValues shared;
  Pixel* pixels = AllocatePixelBuffer(PixelBufferBytes(width, height));
  clock.Mark(kBuffers);
  GetImagePixels(0, pixels);
  clock.Mark(kRead);
  FindRepeatPeriod({pixels, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                    static_cast<std::int8_t>(ImageDepth(0))},
                   shared);
  clock.Mark(kSearch);
  FreePixelBuffer(pixels);

  const std::int32_t period = shared.DetectedPeriod;
  Pixel* source = AllocatePixelBuffer(PixelBufferBytes(width, height));
  Pixel* difference = AllocatePixelBuffer(PixelBufferBytes(width - period, height));
  clock.Mark(kBuffers);
  GetImagePixels(0, source);
  clock.Mark(kRead);
  const ImageDescriptor revealed = MakeDifferenceImage(
      {source, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
       static_cast<std::int8_t>(ImageDepth(0))},
      period, difference);
  clock.Mark(kDifference);
  CreateImage(1, revealed.width, revealed.height, revealed.depth);
  clock.Mark(kCreate);
  SetImagePixels(difference, 1);
  clock.Mark(kWrite);
  FreePixelBuffer(difference);
  FreePixelBuffer(source);
  FreeImage(0);

  const std::int32_t count = ImageWidth(1) * ImageHeight(1);
  Pixel* levels = AllocatePixelBuffer(PixelBufferBytes(ImageWidth(1), ImageHeight(1)));
  clock.Mark(kBuffers);
  GetImagePixels(1, levels);
  clock.Mark(kRead);
  const bool stretched = StretchLevels(levels, count);
  clock.Mark(kStretch);
  if (stretched) SetImagePixels(levels, 1);
  clock.Mark(kWrite);
  FreePixelBuffer(levels);
  clock.Mark(kBuffers);

  ResizeImage(1, kViewWidth, kViewHeight);
  clock.Mark(kResize);
}

// The loaded source image, as the file loader would leave it.
void LoadSource(const std::vector<Pixel>& pixels) {
  platform::CreateImage(0, kPassWidth, kPassHeight, 24);
  platform::SetImagePixels(pixels.data(), 0);
}

// The first pass of an idle program: every buffer and bitmap is fresh memory.
void BM_FirstPass(benchmark::State& state) {
  std::vector<Pixel> pixels = Stereogram(kPassWidth, kPassHeight);
  for (auto _ : state) {
    state.PauseTiming();
    platform::FreeAllImages();
    ReleaseCachedPixelBuffers();
    LoadSource(pixels);
    state.ResumeTiming();
    Pass();
  }
  platform::FreeAllImages();
}

// Later passes, as when the user opens the next picture: after one pass
// untimed, the kept blocks of the pixel heap and of the image store serve
// the stages. Its steps are the table's breakdown.
void BM_Pass(benchmark::State& state) {
  std::vector<Pixel> pixels = Stereogram(kPassWidth, kPassHeight);
  LoadSource(pixels);
  Pass();
  double before[kSteps];
  std::copy(g_step_ms, g_step_ms + kSteps, before);
  for (auto _ : state) {
    state.PauseTiming();
    LoadSource(pixels);
    state.ResumeTiming();
    Pass();
  }
  for (int step = 0; step < kSteps; ++step) {
    g_pass_step_ms[step] = (g_step_ms[step] - before[step]) / double(state.iterations());
  }
  platform::FreeAllImages();
}

std::int64_t StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  }
  return -1;
}

// Peak resident memory of one pass from an idle program (no image, no kept
// heap blocks) in 32-bit copies of the picture. Writing 5 to clear_refs
// restarts the kernel's peak count.
void BM_PassPeakMemory(benchmark::State& state) {
  std::vector<Pixel> pixels = Stereogram(kPassWidth, kPassHeight);
  double copies = 0;
  for (auto _ : state) {
    platform::FreeAllImages();
    ReleaseCachedPixelBuffers();
    const std::int64_t idle = StatusKilobytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    LoadSource(pixels);
    Pass();
    const std::int64_t peak = StatusKilobytes("VmHWM:");
    copies = double(peak - idle) * 1024.0 / (4.0 * kPassWidth * kPassHeight);
    platform::FreeAllImages();
  }
  state.counters["copies"] = copies;
}

// The same picture through libjpeg: encoded once at quality 90, decoded
// from memory in every iteration.
void BM_JpegDecode(benchmark::State& state) {
  std::vector<Pixel> pixels = Stereogram(kPassWidth, kPassHeight);
  const std::vector<std::uint8_t> file =
      testing::EncodeJpeg(pixels, kPassWidth, kPassHeight, 90, false);
  std::vector<unsigned char> image(static_cast<std::size_t>(kPassWidth) * kPassHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[1] = {image.data() +
                          static_cast<std::size_t>(cinfo.output_scanline) * kPassWidth * 3};
      jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel(std::to_string(file.size() / 1024) + " KiB");
}

// The viewer's fit alone: a revealed image of 3500x3000 to 1152x864, 24-bit
// (area average) and 32-bit (Mitchell filter).
void BM_ResizeImage(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const int width = kPassWidth - kPassWidth / 8;
  std::vector<Pixel> pixels = Stereogram(width, kPassHeight);
  for (auto _ : state) {
    state.PauseTiming();
    platform::CreateImage(1, width, kPassHeight, depth);
    platform::SetImagePixels(pixels.data(), 1);
    state.ResumeTiming();
    platform::ResizeImage(1, kViewWidth, kViewHeight);
  }
  platform::FreeAllImages();
}

BENCHMARK(BM_ResizeImage)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPass)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// Collects the runs and prints the ratios of this one run at the end.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      const std::string family = name.substr(0, slash);
      std::string args = slash == std::string::npos ? "" : name.substr(slash);
      args = args.substr(0, args.find("/iterations:"));
      if (!args.empty()) args.erase(0, 1);
      auto& entry = results_[family][args];
      // Processor time: the ratios of one run hold up on a shared machine.
      entry.ms = run.GetAdjustedCPUTime();  // every run is in milliseconds
      for (const auto& [counter, value] : run.counters) entry.counters[counter] = value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double sad = Counter("BM_SadThroughput", "", "pairs/s");
    std::printf("\nOne-core SAD throughput (%s, cache-resident): %.1f G pairs/s\n",
                bench::SadThroughputPath(), sad / 1e9);
    const double block = Counter("BM_DoubleBlockThroughput", "", "pairs/s");
    if (block > 0) {
      std::printf("One-core double-block SAD throughput (vdbpsadbw on planes): %.1f G pairs/s\n",
                  block / 1e9);
    }
    std::printf("Period search (%s kernel; processor time):\n",
                IsaName(sad::Choice().ActiveIsa()));
    std::printf("  %-10s %10s %14s %12s %10s %10s\n", "size", "ms", "G pairs/s", "x scalar",
                "% of SAD", "% of dbSAD");
    for (const Size& s : kSizes) {
      const std::string args = std::to_string(s.width) + "/" + std::to_string(s.height);
      const double fast = Counter("BM_FindRepeatPeriod", args, "pairs/s");
      const double scalar = Counter("BM_ScalarRepeatPeriod", args, "pairs/s");
      if (fast <= 0) continue;
      std::printf("  %-10s %10.1f %14.1f %11.0fx %9.0f%% %9.0f%%\n",
                  (std::to_string(s.width) + "x" + std::to_string(s.height)).c_str(),
                  results_["BM_FindRepeatPeriod"][args].ms, fast / 1e9,
                  scalar > 0 ? fast / scalar : 0.0, sad > 0 ? 100.0 * fast / sad : 0.0,
                  block > 0 ? 100.0 * fast / block : 0.0);
    }
#ifdef MIRELIGHT_BENCH_PLATFORM
    if (results_.count("BM_Pass") && results_.count("BM_JpegDecode")) {
      const double pass = results_["BM_Pass"][""].ms, jpeg = results_["BM_JpegDecode"][""].ms;
      const double first = results_["BM_FirstPass"][""].ms;
      std::printf(
          "Whole pass on 4000x3000 (transfers, search, difference, stretch, resize to "
          "1152x864; processor time):\n");
      std::printf("  libjpeg decode of the same picture (quality 90): %10.1f ms\n", jpeg);
      std::printf("  later pass:  %6.1f ms   pass / decode = %.2f\n", pass, pass / jpeg);
      std::printf("  first pass:  %6.1f ms   pass / decode = %.2f   (fresh memory)\n", first,
                  first / jpeg);
      std::printf("  steps of a later pass:\n");
      for (int step = 0; step < kSteps; ++step) {
        std::printf("    %-32s %8.1f ms\n", kStepNames[step], g_pass_step_ms[step]);
      }
      const double* ms = g_pass_step_ms;
      const double platform = ms[kRead] + ms[kCreate] + ms[kWrite] + ms[kResize];
      const double computations = ms[kSearch] + ms[kDifference] + ms[kStretch];
      std::printf("  image store (transfers, create, resize): %6.1f ms = %.2f of the decode\n",
                  platform, platform / jpeg);
      std::printf("  computations (search, difference, stretch): %6.1f ms = %.2f of the decode\n",
                  computations, computations / jpeg);
      std::printf("  pixel heap (allocate, free): %6.1f ms = %.2f of the decode\n", ms[kBuffers],
                  ms[kBuffers] / jpeg);
      std::printf("Peak memory of a pass beyond idle: %.2f 32-bit copies of the picture\n",
                  Counter("BM_PassPeakMemory", "", "copies"));
    }
#endif
  }

 private:
  struct Entry {
    double ms = 0;
    std::map<std::string, double> counters;
  };
  double Counter(const std::string& family, const std::string& args, const std::string& name) {
    auto f = results_.find(family);
    if (f == results_.end()) return 0;
    auto a = f->second.find(args);
    if (a == f->second.end()) return 0;
    auto c = a->second.counters.find(name);
    return c == a->second.counters.end() ? 0 : c->second;
  }
  std::map<std::string, std::map<std::string, Entry>> results_;
};

}  // namespace
}  // namespace mirelight

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  mirelight::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
