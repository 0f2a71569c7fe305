// Processor time and peak memory of LoadSourceImage for each hostile file of
// the loading tests' table, announcing 4000 x 3000 pictures, next to
// legitimate 4000 x 3000 JPEG and PNG files of a random-dot stereogram, and
// the same for LoadPictureFallback on its own (which LoadSourceImage calls
// only for files the loader neither took nor refused for a limit).
//
// Each load runs in a process of its own: the bench starts itself again with
// the route, the file and a report file, and the child writes what it has
// cost (child_process.h). The empty file's row is what a child costs without
// loading anything; the columns beyond idle are a load's own.
//
// With file names, the table is of those files instead, after the empty
// file (bench/make_format_pictures.sh writes a legitimate picture of each
// format).
//
// With --large two files of 2 GiB join the table, written sparse so that they
// cost no disk: an uncompressed 32-bit TGA of 32767 x 16383, the largest
// legitimate picture of its kind, and 2 GiB of zeros that no reader takes,
// which costs what reading a file whole costs. Each of their loads holds
// 2 to 4 GiB at its peak.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "loading/loading.h"
#include "platform/image_store.h"
#include "tests/support/hostile_files.h"
#include "tests/support/stereogram.h"

namespace {

namespace fs = std::filesystem;
using mirelight::testing::Bytes;

constexpr int kWidth = 4000, kHeight = 3000;
constexpr char kChildFlag[] = "--child";
constexpr char kLargeFlag[] = "--large";
constexpr char kSourceRoute[] = "source";
constexpr char kFallbackRoute[] = "fallback";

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

// The header of an uncompressed, top-origin 32-bit TGA.
Bytes TgaHeader(int width, int height) {
  Bytes header(18, 0);
  header[2] = 2;
  header[12] = static_cast<std::uint8_t>(width & 0xFF);
  header[13] = static_cast<std::uint8_t>(width >> 8);
  header[14] = static_cast<std::uint8_t>(height & 0xFF);
  header[15] = static_cast<std::uint8_t>(height >> 8);
  header[16] = 32;
  header[17] = 0x20;
  return header;
}

// The child: loads `path` by `route` and writes its outcome (the picture's
// size, or "refused") and its cost to `report`.
int RunChild(const std::string& route, const char* path, const char* report) {
  if (route == kSourceRoute) {
    mirelight::LoadSourceImage(path);
  } else {
    mirelight::LoadPictureFallback(0, path);
  }
  const mirelight::bench::OwnCost cost = mirelight::bench::MeasureOwnCost();
  const std::string outcome = mirelight::platform::ImageExists(0)
                                  ? std::to_string(mirelight::platform::ImageWidth(0)) + "x" +
                                        std::to_string(mirelight::platform::ImageHeight(0))
                                  : "refused";
  std::ofstream(report) << outcome << ' ' << cost.seconds << ' ' << cost.peak_mib << '\n';
  return 0;
}

struct Row {
  std::string name;
  std::string path;
  std::uintmax_t bytes;
};

struct Cost {
  std::string outcome = "crashed";
  double seconds = -1;
  double peak_mib = -1;
};

// Loads `row` by `route` in a child process of this program.
Cost Measure(const std::string& self, const Row& row, const char* route) {
  const std::string report = row.path + ".report";
  Cost cost;
  if (mirelight::bench::RunProgram(self, {kChildFlag, route, row.path, report}) == 0) {
    std::ifstream(report) >> cost.outcome >> cost.seconds >> cost.peak_mib;
  }
  fs::remove(report);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && argv[1] == std::string(kChildFlag)) return RunChild(argv[2], argv[3], argv[4]);
  const bool large = argc == 2 && argv[1] == std::string(kLargeFlag);
  if (argc > 1 && !large && argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s [%s | FILE...]\n", argv[0], kLargeFlag);
    return 2;
  }
  const std::string self = mirelight::bench::OwnProgramPath();
  if (self.empty()) return 1;

  // Every file is written before the first child starts, and the parent
  // keeps none in memory.
  const fs::path dir = fs::temp_directory_path() /
                       ("mirelight_loading_bench." + std::to_string(std::random_device{}()));
  std::error_code error;
  if (!fs::create_directory(dir, error)) return 1;
  std::vector<Row> rows;
  // `bytes` followed by a sparse run of zeros up to `size` bytes in all.
  const auto add = [&](const std::string& name, const Bytes& bytes, std::uintmax_t size = 0) {
    const std::string path = (dir / std::to_string(rows.size())).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (size > bytes.size()) fs::resize_file(path, size);
    rows.push_back({name, path, fs::file_size(path)});
  };
  add("empty file", {});
  const bool given = argc > 1 && !large;
  for (int i = 1; given && i < argc; ++i) {
    rows.push_back({argv[i], argv[i], fs::file_size(argv[i])});
  }
  if (!given) {
    const int period = kWidth / 8;
    const std::vector<std::uint32_t> pixels = mirelight::testing::MakeStereogram(
        kWidth, kHeight, period, {kWidth / 3, kHeight / 3, 2 * kWidth / 3, 2 * kHeight / 3},
        period / 10, 2024);
    add("legitimate jpeg (quality 90)",
        mirelight::testing::EncodeJpeg(pixels, kWidth, kHeight, 90, false));
    add("legitimate progressive jpeg (10 scans)",
        mirelight::testing::EncodeJpeg(pixels, kWidth, kHeight, 90, true));
    add("legitimate png", EncodePng(pixels, kWidth, kHeight));
    add("gif of 1 frame", mirelight::testing::ManyFrameGif(kWidth, kHeight, 1));
    add("emf of one rectangle",
        mirelight::testing::EmfOfSize(
            kWidth, kHeight, {mirelight::testing::EmfRecord(43, {0, 0, kWidth, kHeight})}));
    for (const mirelight::testing::HostileFile& file :
         mirelight::testing::HostileFiles(kWidth, kHeight)) {
      add(file.name, file.bytes);
    }
  }
  if (large) {
    add("uncompressed 32-bit tga of 32767 x 16383", TgaHeader(32767, 16383),
        18 + std::uintmax_t{32767} * 16383 * 4);
    add("2 GiB of zeros", {}, std::uintmax_t{1} << 31);
  }

  std::printf(
      "| File | Bytes | LoadSourceImage | Time (s) | Peak (MiB) | Beyond idle (MiB) | "
      "Fallback alone | Time (s) | Peak (MiB) | Beyond idle (MiB) |\n");
  std::printf("|---|---:|---|---:|---:|---:|---|---:|---:|---:|\n");
  Cost idle_source, idle_fallback;
  for (const Row& row : rows) {
    const Cost source = Measure(self, row, kSourceRoute);
    const Cost fallback = Measure(self, row, kFallbackRoute);
    if (&row == &rows.front()) {
      idle_source = source;
      idle_fallback = fallback;
    }
    std::printf("| %s | %ju | %s | %.3f | %.1f | %.1f | %s | %.3f | %.1f | %.1f |\n",
                row.name.c_str(), row.bytes, source.outcome.c_str(), source.seconds,
                source.peak_mib, source.peak_mib - idle_source.peak_mib, fallback.outcome.c_str(),
                fallback.seconds, fallback.peak_mib, fallback.peak_mib - idle_fallback.peak_mib);
    std::fflush(stdout);
    if (row.path != row.name) fs::remove(row.path);
  }
  fs::remove(dir);
  return 0;
}
