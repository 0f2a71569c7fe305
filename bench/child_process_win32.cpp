/*
 * The Windows side of the benchmark helpers: reads this process's processor time and peak working
 * set, finds its own executable, and starts a program through a quoted command line, waiting for
 * its exit code.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <cstdint>

#include "bench/child_process.h"
#include "platform/win32/unicode.h"

namespace mirelight::bench {

namespace {

double Seconds(const FILETIME& time) {
  // FILETIME counts 100-nanosecond ticks in two 32-bit halves, so joining them and dividing by 1e7
  // gives seconds.
  return double(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime) / 1e7;
}

// `argument` quoted for the command line, as the C runtime's parser reads it
// back: backslashes are literal unless they precede a quote.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote: the input a\"b
    // becomes a\\\"b inside the quotes.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Trailing backslashes are doubled so that they do not escape the closing quote.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

OwnCost MeasureOwnCost() {
  FILETIME created, exited, kernel, user;
  PROCESS_MEMORY_COUNTERS memory{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) ||
      !GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
    return {};
  }
  return {Seconds(kernel) + Seconds(user), double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0)};
}

std::string OwnProgramPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length equal to the buffer means the path was truncated, so it is treated as unknown.
  if (length == 0 || length == MAX_PATH) return {};
  return platform::win32::Utf8FromWide(std::wstring(path, length));
}

int RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
  const std::wstring program = platform::win32::WideFromUtf8(path.c_str());
  std::wstring command = Quoted(program);
  for (const std::string& argument : arguments)
    command += L" " + Quoted(platform::win32::WideFromUtf8(argument.c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program is given both as the application name and as the first quoted word of the command
  // line.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool exited = GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exited ? static_cast<int>(code) : -1;
}

}  // namespace mirelight::bench
