// The control window takes the setup's messages only from programs of its own or a higher
// integrity level: an unelevated program cannot post it an exit code (UIPI, since Vista).
#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <cwchar>

#include "kit_cases_win32.h"
#include "launcher_process.h"
#include "scoped_handles_win32.h"

namespace {

constexpr wchar_t kMediumIntegrity[] = L"S-1-16-8192";
constexpr DWORD kSpoofedCode = 77;

// "/W32:<signed handle>:<message>" in the setup's command line.
bool FindHandshake(const std::string& commandLine, long long& window, unsigned long& message) {
  const std::size_t at = commandLine.find("/W32:");
  if (at == std::string::npos) return false;
  char* end = nullptr;
  window = std::strtoll(commandLine.c_str() + at + 5, &end, 10);
  if (end == nullptr || *end != ':') return false;
  message = std::strtoul(end + 1, &end, 10);
  return message != 0;
}

// This program at the medium integrity level of an unelevated one (the elevated token, lowered),
// posting `message` with the spoofed code to `window`. Its exit code is the post's error (0: the
// post went through).
bool RunUnelevatedPost(const KitContext& kit, long long window, unsigned long message, DWORD& postError,
                       std::string& problem) {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT | TOKEN_ASSIGN_PRIMARY,
                        &own)) {
    problem = "OpenProcessToken failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const ScopedKernelHandle ownToken(own);
  HANDLE lowered = nullptr;
  if (!DuplicateTokenEx(own, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &lowered)) {
    problem = "DuplicateTokenEx failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const ScopedKernelHandle token(lowered);
  PSID medium = nullptr;
  if (!ConvertStringSidToSidW(kMediumIntegrity, &medium)) {
    problem = "no medium integrity SID";
    return false;
  }
  TOKEN_MANDATORY_LABEL label = {};
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  label.Label.Sid = medium;
  const BOOL set = SetTokenInformation(lowered, TokenIntegrityLevel, &label,
                                       sizeof label + GetLengthSid(medium));
  const DWORD setError = GetLastError();
  LocalFree(medium);
  if (!set) {
    problem = "the integrity level could not be lowered (error " + std::to_string(setError) + ")";
    return false;
  }
  std::wstring commandLine = L"\"" + kit.checker + L"\" --post-to " + std::to_wstring(window) + L" " +
                             std::to_wstring(message) + L" " + std::to_wstring(kSpoofedCode);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessAsUserW(lowered, kit.checker.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info)) {
    problem = "the unelevated program could not be started (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const ScopedKernelHandle process(info.hProcess);
  const ScopedKernelHandle thread(info.hThread);
  if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 1);
    problem = "the unelevated program did not end";
    return false;
  }
  GetExitCodeProcess(info.hProcess, &postError);
  return true;
}

}  // namespace

int PostFromThisProcess(const std::wstring& window, const std::wstring& message, const std::wstring& code) {
  const HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(window.c_str(), nullptr, 10)));
  if (PostMessageW(target, static_cast<UINT>(std::wcstoul(message.c_str(), nullptr, 10)),
                   static_cast<WPARAM>(std::wcstoul(code.c_str(), nullptr, 10)), 0)) {
    return 0;
  }
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<int>(error) : -1;
}

CaseResult CheckUnelevatedMessages(KitContext& kit, unsigned holdMs) {
  const char* const name = "uipi_unelevated_post_refused";
  const std::wstring temp = FreshKitFolder(kit, L"uipi");
  const std::wstring report = temp + L"\\report.txt";
  // The setup posts no code of its own: whatever code the run ends with came from elsewhere.
  ProcessOptions options = LauncherRunOptions(L"-s1", temp, report,
                                              {{L"STANDIN_SETUP_SLEEP_MS", std::to_wstring(holdMs)},
                                               {L"STANDIN_SETUP_CODES", L"none"}});
  options.program = kit.launcher;
  RunningProcess running;
  std::vector<std::string> problems;
  if (!StartProcess(options, running)) return Judge(name, {"the launcher did not start"}, "");
  long long window = 0;
  unsigned long message = 0;
  const bool held = WaitFor([&] { return FindHandshake(First(ReadReport(report), "command_line"), window, message); },
                            120000);
  DWORD postError = 0;
  std::string problem;
  const bool posted = held && RunUnelevatedPost(kit, window, message, postError, problem);
  const bool stillRan = WaitForSingleObject(running.info.hProcess, 0) == WAIT_TIMEOUT;
  const ProcessOutcome outcome = WaitForOutcome(running, holdMs + 120000);

  if (!held) return Judge(name, {"the setup never reported its handshake"}, "");
  if (!posted) {
    if (kit.underWine) return NotApplicable(name, "Wine cannot start a program at a lower integrity level (" + problem + ")");
    return Judge(name, {problem}, "");
  }
  if (!stillRan) problems.push_back("the run had ended before the unelevated post: raise --hold-ms");
  if (outcome.timedOut || outcome.exitCode != 0) {
    problems.push_back("the run ended with " + std::to_string(outcome.exitCode) +
                       (outcome.exitCode == kSpoofedCode ? ": the unelevated program's code was taken" : ""));
  }
  if (postError == 0) problems.push_back("PostMessageW from the unelevated program succeeded");
  if (kit.underWine && !problems.empty() && stillRan) {
    std::string seen;
    for (const std::string& problem : problems) seen += (seen.empty() ? "" : "; ") + problem;
    return NotApplicable(name, "Wine has no integrity levels between windows (" + seen + ")");
  }
  return Judge(name, problems,
               "a post of code " + std::to_string(kSpoofedCode) + " from a medium-integrity program was refused (error " +
                   std::to_string(postError) + "); the run ended with 0");
}
