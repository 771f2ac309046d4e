/*
 * Repeats an attempt until it is done, fails for good or runs out of time, and sorts Windows
 * errors into passing holds and lasting failures.
 */
#include "payload/retry_policy.h"

#include <algorithm>

bool RetryWithBackoff(const RetryPolicy& policy, const RetryClock& clock,
                      const std::function<AttemptResult()>& attempt) {
  const std::uint32_t start = clock.nowMs();
  std::uint32_t delay = policy.firstDelayMs;
  for (;;) {
    const AttemptResult result = attempt();
    if (result == AttemptResult::Done) return true;
    if (result == AttemptResult::Failed) return false;
    // Unsigned difference: correct across a wrap of the clock.
    const std::uint32_t elapsed = clock.nowMs() - start;
    if (elapsed >= policy.boundMs) return false;
    // Again retries at once, without a wait, but still counts against the bound.
    if (result == AttemptResult::Held) {
      // Cut to the time left, so one last attempt runs at about the bound.
      clock.sleepMs(std::min(delay, policy.boundMs - elapsed));
      delay = std::min(delay * 2, policy.maxDelayMs);
    }
  }
}

bool IsTransientHoldError(std::uint32_t windowsError) {
  switch (windowsError) {
    case 5:    // ERROR_ACCESS_DENIED
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 145:  // ERROR_DIR_NOT_EMPTY
      return true;
    default:
      return false;
  }
}
