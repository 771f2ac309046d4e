// Retrying a file-system step that another program holds up for a moment.
#pragma once
#include <algorithm>
#include <cstdint>

// Retrying a file-system step that another program holds up for a moment: virus scanners, the
// compatibility assistant and a program that has just ended keep new files open for
// milliseconds to seconds. Waits grow from firstDelayMs, doubling up to maxDelayMs, and the
// last attempt is made when boundMs have passed since the first.
struct RetryPolicy {
  std::uint32_t firstDelayMs;
  std::uint32_t maxDelayMs;
  std::uint32_t boundMs;
};

// The figures both flows use, at the start (making the work folder) and at the end (emptying
// and deleting it, one bound for the two): 10, 20, 40, 80, 160, 320, 320, ... ms, for at most
// 3 s.
constexpr RetryPolicy kTransientHoldRetry{10, 320, 3000};

// What one attempt found.
enum class AttemptResult {
  Done,    // finished; no more attempts
  Again,   // changed something and can go on at once (no wait)
  Held,    // held up by something that passes; wait, then try again
  Failed,  // cannot succeed; no more attempts
};

// Milliseconds from a monotonic clock (wrapping is fine), and a sleep.
struct RetryClock {
  std::uint32_t (*nowMs)();
  void (*sleepMs)(std::uint32_t ms);
};

// Runs `attempt` (AttemptResult()) until it is Done (true), Failed (false) or the bound,
// counted from `startMs` on the clock, has passed (false). Steps that share one bound pass the
// same start: the first attempt is made even when the bound has passed already, with no wait.
template <typename Attempt>
bool RetryWithBackoffSince(const RetryPolicy& policy, const RetryClock& clock, std::uint32_t startMs,
                           const Attempt& attempt) {
  std::uint32_t delay = policy.firstDelayMs;
  for (;;) {
    const AttemptResult result = attempt();
    if (result == AttemptResult::Done) return true;
    if (result == AttemptResult::Failed) return false;
    // Unsigned difference: correct across a wrap of the clock.
    const std::uint32_t elapsed = clock.nowMs() - startMs;
    if (elapsed >= policy.boundMs) return false;
    if (result == AttemptResult::Held) {
      clock.sleepMs(std::min(delay, policy.boundMs - elapsed));
      delay = std::min(delay * 2, policy.maxDelayMs);
    }
  }
}

// The same with a bound of its own, counted from now.
template <typename Attempt>
bool RetryWithBackoff(const RetryPolicy& policy, const RetryClock& clock, const Attempt& attempt) {
  return RetryWithBackoffSince(policy, clock, clock.nowMs(), attempt);
}

// Windows error codes that mean "held by someone else for now": access denied (also what a
// file pending deletion or a running image gives), sharing and lock violations, a folder that
// still holds something.
bool IsTransientHoldError(std::uint32_t windowsError);
