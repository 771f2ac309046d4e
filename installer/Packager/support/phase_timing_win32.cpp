// Phase figures for the benchmark: marks per phase, one line appended at the end.
#include "support/phase_timing_win32.h"

#if defined(LAUNCHER_PHASE_TIMING) && LAUNCHER_PHASE_TIMING

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/elapsed_time_win32.h"
#include "scoped_handles_win32.h"

namespace {

// Collects named durations in memory and writes them out as one line at the end. StartPhaseTiming
// must run first, since it sets the reading that the first MarkPhase measures from;
// WritePhaseTimes then formats the marks in the order they were made.
struct PhaseMark {
  // Only the pointer is kept, so the text must outlive WritePhaseTimes; a string literal does.
  const char* name;
  double milliseconds;
};

LARGE_INTEGER lastMark;
std::vector<PhaseMark> marks;

}  // namespace

void StartPhaseTiming() {
  QueryPerformanceCounter(&lastMark);
  marks.push_back({"startup", MillisecondsSinceProcessCreation()});
}

void MarkPhase(const char* name) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  marks.push_back({name, MillisecondsBetween(lastMark, now)});
  // Reusing the same reading leaves no gap between one phase and the next.
  lastMark = now;
}

void WritePhaseTimes() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"LAUNCHER_PHASE_TIMES", path, MAX_PATH + 1);
  // A path too long for the buffer returns the size required, which is above MAX_PATH.
  if (length == 0 || length > MAX_PATH) return;
  std::string line;
  double total = 0.0;
  for (const PhaseMark& mark : marks) {
    char field[64];
    std::snprintf(field, sizeof field, "%s=%.3f ", mark.name, mark.milliseconds);
    line += field;
    total += mark.milliseconds;
  }
  char field[64];
  std::snprintf(field, sizeof field, "total=%.3f\r\n", total);
  line += field;
  ScopedKernelHandle file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return;
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

#endif
