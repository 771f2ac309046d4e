// Whether an ended setup run counts as failed.
#include "setup/setup_run_outcome.h"

int JudgeEndedRun(std::uint32_t exitStatus, bool exitCodeReported) {
  return exitStatus >= kFirstExceptionStatus && !exitCodeReported ? kSetupRunFailed : 0;
}
