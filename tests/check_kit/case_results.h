// The check kit's results: one line per case, the closing count, the program's exit code.
#pragma once
#include <string>
#include <vector>

enum class Verdict { Passed, Failed, NotApplicable };

struct CaseResult {
  std::string name;    // the case's name, as the report and docs/testing.md name it
  Verdict verdict = Verdict::Failed;
  std::string detail;  // what was seen; for "not applicable", why this system cannot answer
};

// "PASS <name>: <detail>", "FAIL ..." or "N/A  ..."; a detail's line ends become "; " so one
// case stays one line.
std::string CaseLine(const CaseResult& result);

// "N passed, M failed, K not applicable".
std::string SummaryLine(const std::vector<CaseResult>& results);

// 0 only when no case failed and at least one passed: a run that answered nothing proves nothing.
int KitExitCode(const std::vector<CaseResult>& results);

// A case's verdict from the problems found: passed when there are none, failed with them
// joined by "; " otherwise. `seen` is the passed case's detail.
CaseResult Judge(const std::string& name, const std::vector<std::string>& problems, const std::string& seen);

// Not applicable on this system, with the reason.
CaseResult NotApplicable(const std::string& name, const std::string& reason);
