// The check kit's results: one line per case, the closing count, the program's exit code.
#include "case_results.h"

namespace {

const char* Tag(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed: return "PASS";
    case Verdict::Failed: return "FAIL";
    case Verdict::NotApplicable: return "N/A ";
  }
  return "FAIL";
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') {
      if (i + 1 < text.size()) line += "; ";
      continue;
    }
    line += text[i];
  }
  return line;
}

}  // namespace

std::string CaseLine(const CaseResult& result) {
  std::string line = std::string(Tag(result.verdict)) + " " + result.name;
  if (!result.detail.empty()) line += ": " + OneLine(result.detail);
  return line;
}

std::string SummaryLine(const std::vector<CaseResult>& results) {
  int passed = 0, failed = 0, notApplicable = 0;
  for (const CaseResult& result : results) {
    if (result.verdict == Verdict::Passed) ++passed;
    else if (result.verdict == Verdict::NotApplicable) ++notApplicable;
    else ++failed;
  }
  return std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " +
         std::to_string(notApplicable) + " not applicable";
}

int KitExitCode(const std::vector<CaseResult>& results) {
  bool anyPassed = false;
  for (const CaseResult& result : results) {
    if (result.verdict == Verdict::Failed) return 1;
    if (result.verdict == Verdict::Passed) anyPassed = true;
  }
  return anyPassed ? 0 : 1;
}

CaseResult Judge(const std::string& name, const std::vector<std::string>& problems, const std::string& seen) {
  CaseResult result;
  result.name = name;
  if (problems.empty()) {
    result.verdict = Verdict::Passed;
    result.detail = seen;
    return result;
  }
  result.verdict = Verdict::Failed;
  for (const std::string& problem : problems) {
    if (!result.detail.empty()) result.detail += "; ";
    result.detail += problem;
  }
  return result;
}

CaseResult NotApplicable(const std::string& name, const std::string& reason) {
  return CaseResult{name, Verdict::NotApplicable, reason};
}
