// Times the pure computations on generated stereograms, the plain scalar
// period search beside the real one, the bound of the search's instruction, and
// the program's own pass, in fresh child processes, against a JPEG decode of
// the same picture. Ends with a short table of the ratios of this one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/full_search.h"
#include "bench/sad_throughput.h"
#include "bench/scalar_search.h"
#include "platform/image_store.h"
#include "processing/processing.h"
#include "processing/sad_kernels.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/stereogram.h"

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

// Passes over the cache-resident row in one run of the bound: well under a
// millisecond, so that many runs find the processor free.
constexpr std::int64_t kBoundRounds = 2000;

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
  SearchValues shared;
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

// The search without early termination, on the same stereograms.
void BM_FullRepeatPeriod(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<Pixel> pixels = Stereogram(width, height);
  ImageDescriptor source = Describe(pixels, width, height);
  std::int32_t period = 0;
  for (auto _ : state) benchmark::DoNotOptimize(period = bench::FullRepeatPeriod(source, 0));
  if (period != width / 8) state.SkipWithError("wrong period");
  state.counters["pairs/s"] =
      benchmark::Counter(SearchPairs(width, height), benchmark::Counter::kIsIterationInvariantRate);
}

// A stereogram as drawn by hand or by a generator for people: a smooth
// texture of colour waves with some grain, repeated every width / 8 pixels,
// and a dome hidden in an ellipse over the middle of the picture whose depth
// reaches a tenth of the period.
std::vector<Pixel> RealLikeStereogram(int width, int height) {
  const int period = width / 8;
  testing::DotRandom random(99);
  double phase[6];
  for (double& p : phase) p = (random.Next() % 6283) / 1000.0;
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    Pixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
    const double dy = (y - height / 2.0) / (height / 3.0);
    for (int x = 0; x < width; ++x) {
      const double dx = (x - width / 2.0) / (width / 4.0);
      const double inside = 1.0 - dx * dx - dy * dy;
      const int separation = period - (inside > 0 ? static_cast<int>(inside * period / 10) : 0);
      if (x >= separation) {
        row[x] = row[x - separation];
        continue;
      }
      Pixel word = 0;
      for (int c = 0; c < 3; ++c) {
        const double wave = std::sin(x * 0.05 * (c + 1) + phase[c]) +
                            std::sin(y * 0.03 * (c + 2) + x * 0.02 + phase[3 + c]);
        const int grain = static_cast<int>(random.Next() % 24);
        word |= static_cast<Pixel>(std::clamp(static_cast<int>(116 + 55 * wave) + grain, 0, 255))
                << (8 * c);
      }
      row[x] = word;
    }
  }
  return pixels;
}

// The pictures the search is timed on against the full search.
enum class Picture { kRealLike, kRepeatedRows, kFlat, kNoise };

const char* PictureName(Picture picture) {
  switch (picture) {
    case Picture::kRealLike:
      return "real-like stereogram";
    case Picture::kRepeatedRows:
      return "stereogram, rows 8 times";
    case Picture::kFlat:
      return "flat canvas";
    case Picture::kNoise:
      return "noise";
  }
  return "?";
}

std::vector<Pixel> MakePicture(Picture picture, int width, int height) {
  switch (picture) {
    case Picture::kRealLike:
      return RealLikeStereogram(width, height);
    case Picture::kRepeatedRows: {
      // An enlarged picture: every row of a stereogram 8 times.
      std::vector<Pixel> small = RealLikeStereogram(width, (height + 7) / 8);
      std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height);
      for (int y = 0; y < height; ++y) {
        std::copy_n(small.begin() + static_cast<std::size_t>(y / 8) * width, width,
                    pixels.begin() + static_cast<std::size_t>(y) * width);
      }
      return pixels;
    }
    case Picture::kFlat:
      return std::vector<Pixel>(static_cast<std::size_t>(width) * height, 0x00D8D4C8u);
    case Picture::kNoise: {
      std::vector<Pixel> pixels = testing::RandomWords(static_cast<std::size_t>(width) * height, 7);
      for (Pixel& p : pixels) p &= 0xFFFFFFu;
      return pixels;
    }
  }
  return {};
}

double ThreadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The full search and FindRepeatPeriod in turn on one picture, several
// rounds, in processor time of this thread: the median of the rounds'
// ratios new / full holds up on a busy machine better than either time.
// Both must give the same period.
void BM_SearchAgainstFull(benchmark::State& state) {
  const Picture picture = static_cast<Picture>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  const int rounds = static_cast<int>(state.range(3));
  std::vector<Pixel> pixels = MakePicture(picture, width, height);
  ImageDescriptor source = Describe(pixels, width, height);
  std::vector<double> full_ms, new_ms, ratios;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      const double start = ThreadMs();
      const std::int32_t full = bench::FullRepeatPeriod(source, -1);
      const double middle = ThreadMs();
      SearchValues shared;
      shared.DetectedPeriod = -1;
      FindRepeatPeriod(source, shared);
      const double end = ThreadMs();
      if (shared.DetectedPeriod != full) state.SkipWithError("the periods differ");
      full_ms.push_back(middle - start);
      new_ms.push_back(end - middle);
      ratios.push_back((end - middle) / (middle - start));
    }
  }
  state.counters["full_ms"] = MedianOf(full_ms);
  state.counters["new_ms"] = MedianOf(new_ms);
  state.counters["new/full"] = MedianOf(ratios);
  state.SetLabel(PictureName(picture));
}

// FindRepeatPeriod alone on the widest and highest canvas, flat but for one
// pixel on a scanned row (arg 1) or none, whose full search would take a
// minute.
void BM_FlatCanvasSearch(benchmark::State& state) {
  const int width = 32767, height = 16383;
  std::vector<Pixel> pixels = MakePicture(Picture::kFlat, width, height);
  if (state.range(0) == 1) pixels[std::size_t{8000} * width + 16000] = 0x00203040u;
  ImageDescriptor source = Describe(pixels, width, height);
  for (auto _ : state) {
    SearchValues shared;
    FindRepeatPeriod(source, shared);
    benchmark::DoNotOptimize(shared.DetectedPeriod);
  }
}

// Pixel pairs per second of the instruction the active search kernel is
// built on, the search's bound: the rate of the fastest of many short runs,
// since other work on the machine can only ever slow a run down.
void BM_SearchBound(benchmark::State& state) {
  const Isa isa = sad::Choice().ActiveIsa();
  std::uint64_t sink = 0;
  double best = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double pairs = bench::SearchBoundPairs(isa, kBoundRounds, &sink);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, pairs / took.count());
    benchmark::DoNotOptimize(sink);
  }
  state.counters["pairs/s"] = best;
  state.SetLabel(bench::SearchBoundInstruction(isa));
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

BENCHMARK(BM_SearchBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRepeatPeriod)->Apply(Sizes);
BENCHMARK(BM_FullRepeatPeriod)->Apply(Sizes);
// Picture, width, height, paired rounds.
BENCHMARK(BM_SearchAgainstFull)
    ->Args({static_cast<int>(Picture::kRealLike), 4000, 3000, 7})
    ->Args({static_cast<int>(Picture::kRealLike), 16000, 8000, 3})
    ->Args({static_cast<int>(Picture::kRepeatedRows), 4000, 3000, 7})
    ->Args({static_cast<int>(Picture::kFlat), 4000, 3000, 7})
    ->Args({static_cast<int>(Picture::kNoise), 4000, 3000, 7})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatCanvasSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScalarRepeatPeriod)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_MakeDifferenceImage)->Apply(Sizes);
BENCHMARK(BM_StretchLevels)->Apply(Sizes);

constexpr int kPassWidth = 4000, kPassHeight = 3000;
constexpr int kBigWidth = 32000, kBigHeight = 4000;
constexpr int kViewWidth = 1152, kViewHeight = 864;
// The view limits of a 1280 x 960 display: the revealed 3500 x 3000 image is
// shown at 1008 x 864.
constexpr ViewLimits kViewLimits{kViewWidth, kViewHeight};

// The passes run in child processes of this program, started afresh for
// every measurement, so that the first pass finds the memory of a program
// that has just started. A child is this program run with these arguments.
constexpr char kChildFlag[] = "--pass-child";
constexpr int kFreshProcesses = 5;
constexpr int kLaterPasses = 3;  // per child, after its first pass

// What a child measured over one pass: processor time of all its threads,
// minor page faults, and the machine's huge page faults granted and refused
// (counted system-wide, so other programs may add to them).
struct PassCost {
  double ms = 0, user_ms = 0, system_ms = 0;
  long faults = 0, huge_granted = 0, huge_refused = 0;
};

// What a child reports once its passes are done.
struct ChildReport {
  std::vector<PassCost> passes;
  double idle_mib = 0;     // resident beyond the child's start, with nothing loaded
  double kept_mib = 0;     // of which the pixel heap keeps for later passes
  double peak_copies = 0;  // first pass's peak beyond idle, in 32-bit copies of the picture
};

std::int64_t StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  }
  return -1;
}

long VmstatCount(const std::string& name) {
  std::ifstream vmstat("/proc/vmstat");
  std::string key;
  long value = 0;
  while (vmstat >> key >> value) {
    if (key == name) return value;
  }
  return 0;
}

double Ms(const timeval& t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

// The program's pass after loading: its stages, the fit to the view, and
// the end of the pass, which gives back storage beyond the bound.
PassCost TimedPass() {
  const long granted = VmstatCount("thp_fault_alloc");
  const long refused = VmstatCount("thp_fault_fallback");
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  ProcessSourceImage();
  FitRevealedImage(kViewLimits);
  EndPass();
  getrusage(RUSAGE_SELF, &after);
  PassCost cost;
  cost.user_ms = Ms(after.ru_utime) - Ms(before.ru_utime);
  cost.system_ms = Ms(after.ru_stime) - Ms(before.ru_stime);
  cost.ms = cost.user_ms + cost.system_ms;
  cost.faults = after.ru_minflt - before.ru_minflt;
  cost.huge_granted = VmstatCount("thp_fault_alloc") - granted;
  cost.huge_refused = VmstatCount("thp_fault_fallback") - refused;
  return cost;
}

// The loaded source image, as the file loader would leave it.
void LoadSource(const std::vector<Pixel>& pixels, int width, int height) {
  platform::CreateImage(0, width, height, 24);
  platform::SetImagePixels(pixels.data(), 0);
}

// The child: `passes` passes over one generated picture, printed one line
// each, then the idle memory. Writing 5 to clear_refs restarts the kernel's
// peak count.
int RunChild(int width, int height, int passes) {
  if (!platform::ImageSizeAllowed(width, height) || passes < 1) return 2;
  const std::int64_t start = StatusKilobytes("VmRSS:");
  std::vector<Pixel> pixels = Stereogram(width, height);
  const std::int64_t before_load = StatusKilobytes("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";
  for (int pass = 0; pass < passes; ++pass) {
    LoadSource(pixels, width, height);
    const PassCost cost = TimedPass();
    if (pass == 0) {
      const double peak = double(StatusKilobytes("VmHWM:") - before_load) * 1024.0;
      std::printf("peak %.3f\n", peak / (4.0 * width * height));
    }
    std::printf("pass %.3f %.3f %.3f %ld %ld %ld\n", cost.ms, cost.user_ms, cost.system_ms,
                cost.faults, cost.huge_granted, cost.huge_refused);
  }
  std::vector<Pixel>().swap(pixels);
  std::printf("idle %.3f %.3f\n", double(StatusKilobytes("VmRSS:") - start) / 1024.0,
              double(KeptPixelBufferBytes()) / (1024.0 * 1024.0));
  return 0;
}

// Starts this program as a child for `passes` passes on a width x height
// picture and reads what it reports; an empty report when it failed.
ChildReport RunInChild(int width, int height, int passes) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ChildReport report;
  if (length <= 0) return report;
  self[length] = '\0';
  const std::string command = std::string("'") + self + "' " + kChildFlag + " " +
                              std::to_string(width) + " " + std::to_string(height) + " " +
                              std::to_string(passes);
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return report;
  char line[256];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    PassCost cost;
    if (std::sscanf(line, "pass %lf %lf %lf %ld %ld %ld", &cost.ms, &cost.user_ms, &cost.system_ms,
                    &cost.faults, &cost.huge_granted, &cost.huge_refused) == 6) {
      report.passes.push_back(cost);
    } else {
      std::sscanf(line, "idle %lf %lf", &report.idle_mib, &report.kept_mib);
      std::sscanf(line, "peak %lf", &report.peak_copies);
    }
  }
  if (pclose(child) != 0) report.passes.clear();
  return report;
}

// Medians of the children's first and later passes, and the memory figures.
struct FreshPasses {
  PassCost first, later;
  double idle_mib = 0, kept_mib = 0, peak_copies = 0;
  bool valid = false;
};
FreshPasses g_normal;  // kPassWidth x kPassHeight
FreshPasses g_big;     // kBigWidth x kBigHeight, first pass only

// The pass of median processor time.
PassCost Median(std::vector<PassCost> costs) {
  std::sort(costs.begin(), costs.end(),
            [](const PassCost& a, const PassCost& b) { return a.ms < b.ms; });
  return costs[costs.size() / 2];
}

FreshPasses MeasureInChildren(int width, int height, int children, int later) {
  std::vector<PassCost> first, later_passes;
  std::vector<double> idle, kept, peak;
  for (int i = 0; i < children; ++i) {
    const ChildReport report = RunInChild(width, height, 1 + later);
    if (report.passes.size() != static_cast<std::size_t>(1 + later)) return {};
    first.push_back(report.passes[0]);
    later_passes.insert(later_passes.end(), report.passes.begin() + 1, report.passes.end());
    idle.push_back(report.idle_mib);
    kept.push_back(report.kept_mib);
    peak.push_back(report.peak_copies);
  }
  FreshPasses result;
  result.first = Median(first);
  if (!later_passes.empty()) result.later = Median(later_passes);
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  result.idle_mib = median(idle);
  result.kept_mib = median(kept);
  result.peak_copies = median(peak);
  result.valid = true;
  return result;
}

// A first pass in each of kFreshProcesses new processes, each followed by
// kLaterPasses later passes, as when the user opens the next picture and the
// kept blocks serve the stages.
void BM_FreshProcessPasses(benchmark::State& state) {
  for (auto _ : state) {
    g_normal = MeasureInChildren(kPassWidth, kPassHeight, kFreshProcesses, kLaterPasses);
  }
  if (!g_normal.valid) state.SkipWithError("a child failed");
}

// One pass on a wide picture, for what the idle program holds afterwards.
void BM_BigPictureMemory(benchmark::State& state) {
  for (auto _ : state) g_big = MeasureInChildren(kBigWidth, kBigHeight, 1, 0);
  if (!g_big.valid) state.SkipWithError("the child failed");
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
BENCHMARK(BM_FreshProcessPasses)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigPictureMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    const Isa isa = sad::Choice().ActiveIsa();
    const double bound = Counter("BM_SearchBound", "", "pairs/s");
    if (bound > 0) {
      std::printf("\nOne-core bound of the search (%s, cache-resident): %.1f G pairs/s\n",
                  bench::SearchBoundInstruction(isa), bound / 1e9);
    }
    std::printf(
        "Period search (%s kernel; processor time; the rates are the full search's pairs):\n",
        IsaName(isa));
    std::printf("  %-10s %10s %14s %12s %10s %10s %9s\n", "size", "full ms", "G pairs/s",
                "x scalar", "% of bound", "ms", "new/full");
    for (const Size& s : kSizes) {
      const std::string args = std::to_string(s.width) + "/" + std::to_string(s.height);
      const double full = Counter("BM_FullRepeatPeriod", args, "pairs/s");
      const double scalar = Counter("BM_ScalarRepeatPeriod", args, "pairs/s");
      const double full_ms = results_["BM_FullRepeatPeriod"][args].ms;
      const double ms = results_["BM_FindRepeatPeriod"][args].ms;
      if (full <= 0) continue;
      std::printf("  %-10s %10.1f %14.1f %11.0fx %9.0f%% %10.1f %9.2f\n",
                  (std::to_string(s.width) + "x" + std::to_string(s.height)).c_str(), full_ms,
                  full / 1e9, scalar > 0 ? full / scalar : 0.0,
                  bound > 0 ? 100.0 * full / bound : 0.0, ms, ms / full_ms);
    }
    std::printf("Against the full search, paired rounds (median of each):\n");
    std::printf("  %-26s %12s %10s %10s %9s\n", "picture", "size", "full ms", "ms", "new/full");
    for (const auto& [args, entry] : results_["BM_SearchAgainstFull"]) {
      int picture = 0, width = 0, height = 0, rounds = 0;
      std::sscanf(args.c_str(), "%d/%d/%d/%d", &picture, &width, &height, &rounds);
      std::printf("  %-26s %12s %10.1f %10.1f %9.3f\n", PictureName(static_cast<Picture>(picture)),
                  (std::to_string(width) + "x" + std::to_string(height)).c_str(),
                  entry.counters.at("full_ms"), entry.counters.at("new_ms"),
                  entry.counters.at("new/full"));
    }
    for (const auto& [args, entry] : results_["BM_FlatCanvasSearch"]) {
      std::printf("  flat canvas 32767x16383%s, the search alone: %.1f ms\n",
                  args == "1" ? " with one pixel" : "", entry.ms);
    }
    if (g_normal.valid && results_.count("BM_JpegDecode")) {
      const double jpeg = results_["BM_JpegDecode"][""].ms;
      const PassCost& first = g_normal.first;
      const PassCost& later = g_normal.later;
      std::printf(
          "Whole pass on 4000x3000 (the program's stages, fit to 1152x864, end of pass; "
          "processor time of all threads; the median pass of each kind):\n");
      std::printf("  libjpeg decode of the same picture (quality 90): %8.1f ms\n", jpeg);
      std::printf("  %-34s %8s %8s %8s %8s %8s %8s\n", "", "ms", "user", "system", "faults", "huge",
                  "refused");
      auto row = [](const char* name, const PassCost& cost) {
        std::printf("  %-34s %8.1f %8.1f %8.1f %8ld %8ld %8ld\n", name, cost.ms, cost.user_ms,
                    cost.system_ms, cost.faults, cost.huge_granted, cost.huge_refused);
      };
      row("first pass (fresh process)", first);
      row("later pass", later);
      std::printf("  first / later = %.2f   later / decode = %.2f   first / decode = %.2f\n",
                  first.ms / later.ms, later.ms / jpeg, first.ms / jpeg);
      std::printf("  peak memory of a first pass beyond idle: %.2f 32-bit copies of the picture\n",
                  g_normal.peak_copies);
      std::printf("Idle after the passes (resident beyond the process's start; kept blocks):\n");
      std::printf("  after 4000x3000:  %7.1f MiB   kept %7.1f MiB\n", g_normal.idle_mib,
                  g_normal.kept_mib);
      if (g_big.valid) {
        std::printf("  after 32000x4000: %7.1f MiB   kept %7.1f MiB   (first pass %.0f ms)\n",
                    g_big.idle_mib, g_big.kept_mib, g_big.first.ms);
      }
      std::printf("  bound on kept blocks: %.0f MiB\n",
                  double(kKeptPixelBufferBound) / (1024.0 * 1024.0));
    }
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
  if (argc == 5 && std::string(argv[1]) == mirelight::kChildFlag) {
    return mirelight::RunChild(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  benchmark::Initialize(&argc, argv);
  mirelight::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
