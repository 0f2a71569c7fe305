// Times the pure computations on generated stereograms, the plain scalar
// period search beside the real one, the processor's own SAD throughput, and
// (with the platform layer) a whole pass against a JPEG decode of the same
// picture. Ends with a short table of the ratios of this one run.
#include <benchmark/benchmark.h>

#include <cstdio>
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
#include <jpeglib.h>

#include "platform/image_store.h"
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

void BM_SadThroughput(benchmark::State& state) {
  std::uint64_t sink = 0;
  double pairs = 0;
  for (auto _ : state) {
    pairs += bench::SadThroughputPairs(20000, &sink);
    benchmark::DoNotOptimize(sink);
  }
  state.SetLabel(bench::SadThroughputPath());
  state.counters["pairs/s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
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
BENCHMARK(BM_FindRepeatPeriod)->Apply(Sizes);
BENCHMARK(BM_ScalarRepeatPeriod)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_MakeDifferenceImage)->Apply(Sizes);
BENCHMARK(BM_StretchLevels)->Apply(Sizes);

#ifdef MIRELIGHT_BENCH_PLATFORM
constexpr int kPassWidth = 4000, kPassHeight = 3000;
constexpr int kViewWidth = 1152, kViewHeight = 864;

// What a pass does after loading, stage by stage, with the image store:
// read the source and search, read it again and make the difference image,
// free the source, stretch the revealed image, fit it to the view.
void Pass() {
  using namespace platform;
  const std::int32_t width = ImageWidth(0), height = ImageHeight(0);
  SharedValues shared;
  Pixel* pixels = AllocatePixelBuffer(PixelBufferBytes(width, height));
  GetImagePixels(0, pixels);
  FindRepeatPeriod({pixels, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                    static_cast<std::int8_t>(ImageDepth(0))},
                   shared);
  FreePixelBuffer(pixels);

  const std::int32_t period = shared.DetectedPeriod;
  Pixel* source = AllocatePixelBuffer(PixelBufferBytes(width, height));
  Pixel* difference = AllocatePixelBuffer(PixelBufferBytes(width - period, height));
  GetImagePixels(0, source);
  const ImageDescriptor revealed = MakeDifferenceImage(
      {source, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
       static_cast<std::int8_t>(ImageDepth(0))},
      period, difference);
  CreateImage(1, revealed.width, revealed.height, revealed.depth);
  SetImagePixels(difference, 1);
  FreePixelBuffer(difference);
  FreePixelBuffer(source);
  FreeImage(0);

  const std::int32_t count = ImageWidth(1) * ImageHeight(1);
  Pixel* levels = AllocatePixelBuffer(PixelBufferBytes(ImageWidth(1), ImageHeight(1)));
  GetImagePixels(1, levels);
  if (StretchLevels(levels, count)) SetImagePixels(levels, 1);
  FreePixelBuffer(levels);

  ResizeImage(1, kViewWidth, kViewHeight);
}

// The loaded source image, as the file loader would leave it.
void LoadSource(const std::vector<Pixel>& pixels) {
  platform::CreateImage(0, kPassWidth, kPassHeight, 24);
  platform::SetImagePixels(pixels.data(), 0);
}

void BM_Pass(benchmark::State& state) {
  std::vector<Pixel> pixels = Stereogram(kPassWidth, kPassHeight);
  for (auto _ : state) {
    state.PauseTiming();
    LoadSource(pixels);
    state.ResumeTiming();
    Pass();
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
std::vector<unsigned char> EncodeJpeg(const std::vector<Pixel>& pixels, int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const Pixel* in = pixels.data() + static_cast<std::size_t>(cinfo.next_scanline) * width;
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<unsigned char>(in[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(in[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> file(out, out + size);
  std::free(out);
  return file;
}

void BM_JpegDecode(benchmark::State& state) {
  std::vector<Pixel> pixels = Stereogram(kPassWidth, kPassHeight);
  const std::vector<unsigned char> file = EncodeJpeg(pixels, kPassWidth, kPassHeight);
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

// Several passes: from the second on, the pixel heap's kept blocks serve the
// stages, as when the user opens the next picture.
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
    std::printf("Period search (kernel path %d; processor time):\n",
                static_cast<int>(sad::ActivePath()));
    std::printf("  %-10s %10s %14s %12s %10s\n", "size", "ms", "G pairs/s", "x scalar", "% of SAD");
    for (const Size& s : kSizes) {
      const std::string args = std::to_string(s.width) + "/" + std::to_string(s.height);
      const double fast = Counter("BM_FindRepeatPeriod", args, "pairs/s");
      const double scalar = Counter("BM_ScalarRepeatPeriod", args, "pairs/s");
      if (fast <= 0) continue;
      std::printf("  %-10s %10.1f %14.1f %11.0fx %9.0f%%\n",
                  (std::to_string(s.width) + "x" + std::to_string(s.height)).c_str(),
                  results_["BM_FindRepeatPeriod"][args].ms, fast / 1e9,
                  scalar > 0 ? fast / scalar : 0.0, sad > 0 ? 100.0 * fast / sad : 0.0);
    }
    if (results_.count("BM_Pass") && results_.count("BM_JpegDecode")) {
      const double pass = results_["BM_Pass"][""].ms, jpeg = results_["BM_JpegDecode"][""].ms;
      std::printf("Whole pass on 4000x3000 (transfers, search, difference, stretch, resize to "
                  "1152x864): %.1f ms\n",
                  pass);
      std::printf("libjpeg decode of the same picture (quality 90): %.1f ms; pass / decode = %.2f\n",
                  jpeg, pass / jpeg);
      std::printf("Peak memory of a pass beyond idle: %.2f 32-bit copies of the picture\n",
                  Counter("BM_PassPeakMemory", "", "copies"));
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
  benchmark::Initialize(&argc, argv);
  mirelight::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
