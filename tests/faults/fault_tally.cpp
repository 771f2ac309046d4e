// What a sweep counts, and the closing lines it ends with.
#include "fault_tally.h"

namespace faults {

std::string TallyLine(const Tally& t) {
  return std::to_string(t.listed) + " listed, " + std::to_string(t.replanned) + " re-planned, " +
         std::to_string(t.restarted) + " restarted, " + std::to_string(t.harness) + " harness failures";
}

// Failed counting runs join the failures but not the runs. With 100 runs, 2 failed, 1 of them a
// harness failure, and 1 counting failure, the first line says 2 violations, the second 3, and the
// sweep fails.
Closing EveryPositionClosing(const Tally& t, int countingFailures) {
  const int failed = t.failed + countingFailures;
  Closing closing;
  closing.text = std::to_string(t.runs) + " runs, " + std::to_string(failed - t.harness) + " violations, " +
                 TallyLine(t) + "\n" + std::to_string(t.runs) + " runs, " + std::to_string(failed) + " violations\n";
  closing.passed = failed == 0;
  return closing;
}

Closing SampledClosing(const Tally& t, int countingFailures, int countingRuns) {
  const int failed = t.failed + countingFailures;
  // Listed runs count as neither passed nor failed, so they are taken off too: 50 runs, 3 counting
  // runs, 2 failures and 2 listed give 49 passed.
  const int passed = t.runs + countingRuns - failed - t.listed;
  Closing closing;
  closing.text = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " + TallyLine(t) + "\n" +
                 std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
  closing.passed = failed == 0;
  return closing;
}

}  // namespace faults
