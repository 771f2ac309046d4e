// Tests of the retry loop over a fake clock, and of which errors count as holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/retry_policy.h"

namespace {

// A clock that moves only when slept on, or by `perReadMs` on each reading.
struct FakeClock {
  std::uint32_t now = 0;
  std::uint32_t perReadMs = 0;
  std::vector<std::uint32_t> sleeps;
  // The clock is plain functions: they reach the fake of the running test through `current`.
  static FakeClock* current;
  RetryClock clock() {
    current = this;
    return {[] { return current->now += current->perReadMs; },
            [](std::uint32_t ms) {
              current->sleeps.push_back(ms);
              current->now += ms;
            }};
  }
};

FakeClock* FakeClock::current = nullptr;

constexpr RetryPolicy kPolicy{10, 80, 300};

TEST(RetryWithBackoff, WaitsDoubleUpToTheCapAndStopAtTheBound) {
  FakeClock fake;
  int attempts = 0;
  EXPECT_FALSE(RetryWithBackoff(kPolicy, fake.clock(), [&] {
    ++attempts;
    return AttemptResult::Held;
  }));
  // 10+20+40+80+80+70 = 300: the last wait is cut to the bound, then one last attempt.
  EXPECT_EQ(fake.sleeps, (std::vector<std::uint32_t>{10, 20, 40, 80, 80, 70}));
  EXPECT_EQ(attempts, 7);
  EXPECT_EQ(fake.now, 300u);
}

TEST(RetryWithBackoff, EndsAtOnceOnDoneOrFailed) {
  for (const AttemptResult last : {AttemptResult::Done, AttemptResult::Failed}) {
    FakeClock fake;
    int attempts = 0;
    const bool result = RetryWithBackoff(kPolicy, fake.clock(), [&] {
      return ++attempts < 3 ? AttemptResult::Held : last;
    });
    EXPECT_EQ(result, last == AttemptResult::Done);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(fake.sleeps, (std::vector<std::uint32_t>{10, 20}));
  }
}

// A hold that ends within the bound is waited out; "again" goes on without a wait but is
// bounded by the same clock.
TEST(RetryWithBackoff, AHoldShorterThanTheBoundIsWaitedOut) {
  FakeClock fake;
  EXPECT_TRUE(RetryWithBackoff(kPolicy, fake.clock(), [&] {
    return fake.now < 250 ? AttemptResult::Held : AttemptResult::Done;
  }));
  EXPECT_LE(fake.now, 300u);

  FakeClock busy;
  int attempts = 0;
  busy.perReadMs = 7;
  EXPECT_FALSE(RetryWithBackoff(kPolicy, busy.clock(), [&] {
    ++attempts;
    return AttemptResult::Again;
  }));
  EXPECT_TRUE(busy.sleeps.empty());
  EXPECT_GT(attempts, 1);
}

TEST(RetryWithBackoff, TheClockMayWrap) {
  FakeClock fake;
  fake.now = 0xFFFFFFF0u;
  int attempts = 0;
  EXPECT_FALSE(RetryWithBackoff(kPolicy, fake.clock(), [&] {
    ++attempts;
    return AttemptResult::Held;
  }));
  EXPECT_EQ(attempts, 7);
}

TEST(RetryWithBackoff, TheLaunchersFiguresBoundTheWaitToAFewSeconds) {
  FakeClock fake;
  RetryWithBackoff(kTransientHoldRetry, fake.clock(), [] { return AttemptResult::Held; });
  EXPECT_EQ(fake.now, 3000u);
  EXPECT_EQ(fake.sleeps.front(), 10u);
  for (std::uint32_t wait : fake.sleeps) EXPECT_LE(wait, 320u);
}

// Two steps sharing one bound (emptying a folder, then removing it): the second step's waits
// end where the first step's bound ends, so both together never outlast one bound.
TEST(RetryWithBackoffSince, StepsThatShareAStartShareTheBound) {
  const struct {
    const char* name;
    std::uint32_t firstStepMs;  // time the first step took, from the shared start
    std::vector<std::uint32_t> secondStepSleeps;
    int secondStepAttempts;
  } cases[] = {
      {"first step quick", 50, {10, 20, 40, 80, 80, 20}, 7},
      {"first step used most of the bound", 260, {10, 20, 10}, 4},
      // The bound has passed: one attempt, no wait.
      {"first step used the whole bound", 300, {}, 1},
      {"first step ran past the bound", 900, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock fake;
    fake.now = 1000;
    const RetryClock clock = fake.clock();
    const std::uint32_t start = clock.nowMs();
    fake.now += c.firstStepMs;
    int attempts = 0;
    EXPECT_FALSE(RetryWithBackoffSince(kPolicy, clock, start, [&] {
      ++attempts;
      return AttemptResult::Held;
    }));
    EXPECT_EQ(fake.sleeps, c.secondStepSleeps);
    EXPECT_EQ(attempts, c.secondStepAttempts);
    EXPECT_EQ(fake.now, start + std::max<std::uint32_t>(300, c.firstStepMs));
  }
}

TEST(TransientHoldError, OnlyHoldsThatPassAreRetried) {
  for (std::uint32_t error : {5u, 32u, 33u, 145u}) EXPECT_TRUE(IsTransientHoldError(error)) << error;
  // Success, not found, path not found, invalid name, already exists, disk full.
  for (std::uint32_t error : {0u, 2u, 3u, 123u, 183u, 112u}) EXPECT_FALSE(IsTransientHoldError(error)) << error;
}

}  // namespace
