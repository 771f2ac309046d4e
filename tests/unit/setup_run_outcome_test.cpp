// Tests of when an ended setup run counts as failed.
#include <gtest/gtest.h>

#include <cstdint>

#include "setup/setup_run_outcome.h"

namespace {

TEST(JudgeEndedRun, OnlyACrashWithoutAReportedCodeFails) {
  const struct {
    std::uint32_t exitStatus;
    bool reported;
    int expected;
  } cases[] = {
      {0, false, 0},
      {1, false, 0},           // a setup's own failure reaches the launcher as its code, not here
      {0x3010, false, 0},      // an ordinary status the setup chose
      {0xBFFFFFFF, false, 0},  // the largest status below the exception range
      {0xC0000000, false, 2},
      {0xC0000005, false, 2},  // access violation
      {0xC00000FD, false, 2},  // stack overflow
      {0xC0000409, false, 2},  // fast fail
      {0xFFFFFFFF, false, 2},
      {0xC0000005, true, 0},   // crashed after reporting: the reported code stands
      {0, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeEndedRun(c.exitStatus, c.reported), c.expected)
        << std::hex << c.exitStatus << (c.reported ? " reported" : " not reported");
  }
}

}  // namespace
