// Whether a started program's run counts as failed: a crash without a reported code.
#pragma once
#include <cstdint>

// How a program that the flows started and waited for ended. A process that ends with an
// exception status (access violation, stack overflow, a failed fast-fail check: 0xC0000000 and
// above) crashed. A crash counts as a failed run unless the program reported its exit code to
// the control window before it ended: then it got as far as its result, which stands.
constexpr std::uint32_t kFirstExceptionStatus = 0xC0000000u;

// RunSetupAndWait's result for a run that counts as failed (not started, or crashed without a
// reported code); any other result lets the flow go on as after a completed run.
constexpr int kSetupRunFailed = 2;

// RunSetupAndWait's result for a program that ran: kSetupRunFailed when the run counts as
// failed, else 0.
int JudgeEndedRun(std::uint32_t exitStatus, bool exitCodeReported);
