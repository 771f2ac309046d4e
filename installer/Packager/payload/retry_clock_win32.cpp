/*
 * Supplies the retry loop's clock from GetTickCount, whose 32-bit milliseconds wrap, and Sleep.
 */
#include "payload/retry_clock_win32.h"

#include <windows.h>

RetryClock RealRetryClock() {
  RetryClock clock;
  clock.nowMs = [] { return static_cast<std::uint32_t>(GetTickCount()); };
  clock.sleepMs = [](std::uint32_t ms) { Sleep(ms); };
  return clock;
}
