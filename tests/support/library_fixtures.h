// Test helpers over the fixtures of tests/fixtures/make_library_fixtures.sh:
// generated once into MIRELIGHT_GENERATED_FIXTURE_DIR (in the build tree,
// whatever directory the tests start in), regenerated when the script
// changes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mirelight::testing {

// Full path of fixture `name`, generating the fixtures on first use. Empty
// when they cannot be made.
inline std::string LibraryFixture(const std::string& name) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    const fs::path fixtures = MIRELIGHT_FIXTURE_DIR;
    const fs::path script = fixtures / "make_library_fixtures.sh";
    const fs::path program = fixtures / "library_fixtures.py";
    const fs::path target = MIRELIGHT_GENERATED_FIXTURE_DIR;
    const fs::path stamp = target / ".complete";
    std::error_code ec;
    const auto fresh = [&] {
      if (!fs::exists(stamp, ec)) return false;
      const auto made = fs::last_write_time(stamp, ec);
      return made >= fs::last_write_time(script, ec) && made >= fs::last_write_time(program, ec);
    };
    if (fresh()) return target;
    // Tests may run in parallel: each makes its own copy, and a fresh copy
    // already in place is never replaced.
    fs::path scratch = target;
    scratch += "." + std::to_string(getpid());
    fs::remove_all(scratch, ec);
    const std::string command = "sh '" + script.string() + "' '" + scratch.string() + "'";
    if (std::system(command.c_str()) != 0) return fs::path();
    std::ofstream(scratch / ".complete").put('\n');
    if (!fresh()) {
      fs::remove_all(target, ec);
      fs::rename(scratch, target, ec);
    }
    fs::remove_all(scratch, ec);
    return target;
  }();
  return dir.empty() ? std::string() : (dir / name).string();
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` to a file `name` (prefixed "mirelight_") in the test
// framework's scratch directory and returns its path.
inline std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + "mirelight_" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The expected picture of fixture `name`: top row first, RGBA bytes.
inline std::vector<std::uint8_t> Reference(const std::string& name) {
  return ReadFileBytes(LibraryFixture(name + ".rgba"));
}

}  // namespace mirelight::testing
