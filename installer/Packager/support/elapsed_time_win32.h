// Elapsed times for the benchmark's figures. Win32 only.
#pragma once
#include <windows.h>

// Milliseconds between two performance-counter readings.
inline double MillisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Milliseconds since the system created the process (0 when it cannot be read). FILETIME ticks
// are 100 ns.
inline double MillisecondsSinceProcessCreation() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  GetSystemTimePreciseAsFileTime(&now);
  ULARGE_INTEGER from, to;
  from.LowPart = created.dwLowDateTime;
  from.HighPart = created.dwHighDateTime;
  to.LowPart = now.dwLowDateTime;
  to.HighPart = now.dwHighDateTime;
  return to.QuadPart > from.QuadPart ? static_cast<double>(to.QuadPart - from.QuadPart) / 10000.0 : 0.0;
}
