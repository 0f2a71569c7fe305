// Prints, for each picture file named on the command line, what the program
// makes of it: the route that loaded it, the source image and, after the
// program's own stages, the period found and the revealed image, each image
// as width x height x depth and a digest of its pixels. Built for every
// system, so that the outputs of two builds can be compared line by line
// (tests/tools/builds_agree.sh).
//
//   reveal_digest FILE...
//
// One line per file:
//   NAME ROUTE SOURCE_SIZE SOURCE_DIGEST period P REVEALED_SIZE REVEALED_DIGEST
// ROUTE is "loader" (the image store's own readers and decoders), "picture"
// (the system's picture reader) or "none"; an absent image reads 0x0x0 -.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/shared_values.h"
#include "app/slots.h"
#include "loading/loading.h"
#include "platform/image_store.h"
#include "platform/threads.h"

namespace mirelight {
namespace {

// FNV-1a over the red, green and blue bytes of every pixel, top row first.
std::string ImageText(std::int32_t number) {
  if (!platform::ImageExists(number)) return "0x0x0 -";
  const std::int32_t width = platform::ImageWidth(number);
  const std::int32_t height = platform::ImageHeight(number);
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  platform::GetImagePixels(number, pixels.data());
  std::uint64_t digest = 0xcbf29ce484222325u;
  for (Pixel pixel : pixels) {
    for (int shift : {16, 8, 0}) {
      digest = (digest ^ ((pixel >> shift) & 0xFF)) * 0x100000001b3u;
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "%" PRId32 "x%" PRId32 "x%" PRId32 " %016" PRIx64, width, height,
                platform::ImageDepth(number), digest);
  return text;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Which route LoadSourceImage takes for `path`: the loader when it takes the
// bytes, else the picture reader when that makes an image.
const char* Route(const std::string& path) {
  // Closed before the picture reader opens the file: a system may open it
  // unshared.
  const std::vector<std::uint8_t> bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
  }();
  const char* route = "none";
  if (platform::LoadImageBytes(kSourceImage, bytes.data(), bytes.size()) ==
      platform::LoadOutcome::kLoaded) {
    route = "loader";
  } else if (LoadPictureFallback(kSourceImage, path.c_str()) != nullptr) {
    route = "picture";
  }
  platform::FreeAllImages();
  return route;
}

}  // namespace
}  // namespace mirelight

int main(int argc, char** argv) {
  using namespace mirelight;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const char* route = Route(path);
    ProgramValues().DetectedPeriod = 0;  // each file as in a program just started
    LoadSourceImage(path.c_str());
    const std::string source = ImageText(kSourceImage);
    ProcessSourceImage();
    std::printf("%s %s %s period %d %s\n", BaseName(path).c_str(), route, source.c_str(),
                static_cast<int>(ProgramValues().DetectedPeriod),
                ImageText(kRevealedImage).c_str());
    platform::FreeAllImages();
  }
  platform::ReleaseAllThreads();
  return 0;
}
