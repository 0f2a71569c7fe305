// Processor time and peak memory of LoadSourceImage for each hostile file of
// the loading tests' table, announcing 4000 x 3000 pictures, next to
// legitimate 4000 x 3000 JPEG and PNG files of a random-dot stereogram, and
// the same for LoadPictureFallback on its own (which LoadSourceImage calls
// only for files the loader neither took nor refused for a limit). Each load
// runs in a child process of its own, so that its time and peak resident
// memory are the child's alone; the empty file's row is what a child costs
// without loading anything.
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "loading/loading.h"
#include "platform/image_store.h"
#include "tests/support/hostile_files.h"
#include "tests/support/stereogram.h"

namespace {

using mirelight::testing::Bytes;

constexpr int kWidth = 4000, kHeight = 3000;

Bytes EncodePng(const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
  Bytes file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  file.resize(size);
  return file;
}

struct Row {
  std::string name;
  std::string path;
  std::size_t bytes;
};

struct Cost {
  double seconds = -1;
  long peak_kilobytes = -1;
  std::string outcome = "?";
};

enum class Route { kLoadSourceImage, kFallbackAlone };

// Loads `path` by `route` in a child process; its processor time (user and
// system) and peak resident memory.
Cost Measure(const std::string& path, Route route) {
  const pid_t child = fork();
  if (child == 0) {
    if (route == Route::kLoadSourceImage) {
      mirelight::LoadSourceImage(path.c_str());
    } else {
      mirelight::LoadPictureFallback(0, path.c_str());
    }
    const bool loaded = mirelight::platform::ImageExists(0);
    const bool announced = loaded && mirelight::platform::ImageWidth(0) == kWidth &&
                           mirelight::platform::ImageHeight(0) == kHeight;
    _exit(announced ? 0 : loaded ? 2 : 1);
  }
  Cost cost;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return cost;
  cost.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  cost.peak_kilobytes = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    cost.outcome = code == 0 ? "4000x3000" : code == 1 ? "refused" : "other size";
  } else {
    cost.outcome = "crashed";
  }
  return cost;
}

}  // namespace

int main() {
  // Every file is written before the first child starts, and the parent
  // keeps none in memory.
  const std::string dir = "/tmp/mirelight_loading_bench." + std::to_string(getpid());
  if (mkdir(dir.c_str(), 0700) != 0) return 1;
  std::vector<Row> rows;
  const auto add = [&](const std::string& name, const Bytes& bytes) {
    const std::string path = dir + "/" + std::to_string(rows.size());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    rows.push_back({name, path, bytes.size()});
  };
  add("empty file", {});
  {
    const int period = kWidth / 8;
    const std::vector<std::uint32_t> pixels = mirelight::testing::MakeStereogram(
        kWidth, kHeight, period, {kWidth / 3, kHeight / 3, 2 * kWidth / 3, 2 * kHeight / 3},
        period / 10, 2024);
    add("legitimate jpeg (quality 90)",
        mirelight::testing::EncodeJpeg(pixels, kWidth, kHeight, 90, false));
    add("legitimate progressive jpeg (10 scans)",
        mirelight::testing::EncodeJpeg(pixels, kWidth, kHeight, 90, true));
    add("legitimate png", EncodePng(pixels, kWidth, kHeight));
  }
  add("gif of 1 frame", mirelight::testing::ManyFrameGif(kWidth, kHeight, 1));
  for (const mirelight::testing::HostileFile& file :
       mirelight::testing::HostileFiles(kWidth, kHeight)) {
    add(file.name, file.bytes);
  }

  std::printf(
      "| File | Bytes | LoadSourceImage | Time (s) | Peak (MiB) | Fallback alone | Time (s) | "
      "Peak (MiB) |\n");
  std::printf("|---|---:|---|---:|---:|---|---:|---:|\n");
  for (const Row& row : rows) {
    const Cost source = Measure(row.path, Route::kLoadSourceImage);
    const Cost fallback = Measure(row.path, Route::kFallbackAlone);
    std::printf("| %s | %zu | %s | %.3f | %.1f | %s | %.3f | %.1f |\n", row.name.c_str(), row.bytes,
                source.outcome.c_str(), source.seconds, double(source.peak_kilobytes) / 1024.0,
                fallback.outcome.c_str(), fallback.seconds,
                double(fallback.peak_kilobytes) / 1024.0);
    std::fflush(stdout);
    unlink(row.path.c_str());
  }
  rmdir(dir.c_str());
  return 0;
}
