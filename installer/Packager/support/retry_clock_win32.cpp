// The real clock for retries: the tick count and Sleep.
#include "support/retry_clock_win32.h"

#include <windows.h>

namespace {

std::uint32_t TickMs() { return static_cast<std::uint32_t>(GetTickCount()); }
void SleepMs(std::uint32_t ms) { Sleep(ms); }

}  // namespace

const RetryClock kRealRetryClock = {TickMs, SleepMs};
