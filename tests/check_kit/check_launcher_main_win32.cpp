// check-launcher.exe: the check kit's program. Run elevated on the Windows machine to be
// proven; it runs the launcher beside it (or --launcher) through the cases only Windows can
// answer, prints one line per case and "N passed, M failed, K not applicable", writes the same
// to a report file and exits non-zero when a case failed. docs/testing.md says how to use it.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "case_results.h"
#include "kit_cases_win32.h"
#include "launcher_process.h"
#include "support/account_win32.h"
#include "system_account_win32.h"

namespace {

constexpr char kUsage[] =
    "usage: check-launcher.exe [--launcher PATH] [--report PATH] [--hold-ms N]\n"
    "Run it elevated. Runs PQVirtualPortDriverSetup.exe beside it (or PATH) through the kit's\n"
    "cases, prints one line per case and \"N passed, M failed, K not applicable\", writes the\n"
    "same to check-launcher-report.txt beside it (or PATH) and exits 1 when a case failed.\n"
    "--hold-ms: how long the stand-in setup holds a run for the second-instance case (5000).\n";

struct Arguments {
  std::wstring launcher;
  std::wstring report;
  std::wstring systemPart;  // set only by the kit's own scheduled task
  std::vector<std::wstring> postTo;  // set only by the kit's unelevated part: window, message, code
  unsigned holdMs = 5000;
  bool help = false;
  std::string error;
};

Arguments ReadArguments(int argc, wchar_t** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == L"--help" || option == L"-h" || option == L"/?") {
      arguments.help = true;
    } else if (option == L"--launcher" && hasValue) {
      arguments.launcher = argv[++i];
    } else if (option == L"--report" && hasValue) {
      arguments.report = argv[++i];
    } else if (option == L"--system-part" && hasValue) {
      arguments.systemPart = argv[++i];
    } else if (option == L"--post-to" && i + 3 < argc) {
      arguments.postTo = {argv[i + 1], argv[i + 2], argv[i + 3]};
      i += 3;
    } else if (option == L"--hold-ms" && hasValue) {
      arguments.holdMs = static_cast<unsigned>(std::wcstoul(argv[++i], nullptr, 10));
      if (arguments.holdMs < 1000 || arguments.holdMs > 300000) arguments.error = "--hold-ms takes 1000 to 300000";
    } else {
      arguments.error = "unknown argument " + Utf8(option);
    }
  }
  return arguments;
}

// A full path of `path` as given (relative to the current folder).
std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4] = {};
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
}

std::string SystemDescription(const KitContext& kit) {
  struct VersionInfo {
    ULONG size, major, minor, build, platform;
    WCHAR servicePack[128];
  } version = {sizeof version, 0, 0, 0, 0, {}};
  using RtlGetVersionFn = LONG(WINAPI*)(VersionInfo*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (getVersion != nullptr) getVersion(&version);
  std::string text = "Windows " + std::to_string(version.major) + "." + std::to_string(version.minor) + " build " +
                     std::to_string(version.build) + ", " + (kit.nativeIs64 ? "64" : "32") + "-bit, this program " +
                     std::to_string(sizeof(void*) * 8) + "-bit";
  if (kit.underWine) {
    using WineVersionFn = const char*(__cdecl*)();
    const auto wine = reinterpret_cast<WineVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    text += std::string(", under Wine ") + (wine != nullptr ? wine() : "?");
  }
  return text;
}

class Output {
 public:
  void Line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    text_ += line + "\r\n";
  }
  void Case(const CaseResult& result) {
    results_.push_back(result);
    Line(CaseLine(result));
  }
  const std::vector<CaseResult>& results() const { return results_; }
  const std::string& text() const { return text_; }

 private:
  std::vector<CaseResult> results_;
  std::string text_;
};

// Whatever could not be put back, and the launcher's own traces: none may be left.
CaseResult CheckNothingLeft(KitContext& kit) {
  RemoveTree(kit.scratch);
  if (GetFileAttributesW(kit.scratch.c_str()) != INVALID_FILE_ATTRIBUTES) kit.leftovers.push_back(Utf8(kit.scratch));
  if (FolderExists(LauncherWorkFolder())) kit.leftovers.push_back("the work folder " + Utf8(LauncherWorkFolder()));
  std::vector<std::string> problems;
  for (const std::string& left : kit.leftovers) problems.push_back("left: " + left);
  return Judge("nothing_left", problems,
               "the planted files, the user variable, the driver-mode mark, the task and the work folders are gone or as "
               "they were");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const Arguments arguments = ReadArguments(argc, argv);
  if (arguments.help || !arguments.error.empty()) {
    if (!arguments.error.empty()) std::fprintf(stderr, "check-launcher: %s\n", arguments.error.c_str());
    std::fputs(kUsage, arguments.help ? stdout : stderr);
    return arguments.help ? 0 : 2;
  }
  if (!arguments.postTo.empty()) return PostFromThisProcess(arguments.postTo[0], arguments.postTo[1], arguments.postTo[2]);
  KitContext kit;
  kit.checker = standin::ModulePath(nullptr);
  kit.launcher = FullPath(arguments.launcher.empty() ? FolderOfPath(kit.checker) + L"\\PQVirtualPortDriverSetup.exe"
                                                     : arguments.launcher);
  if (!arguments.systemPart.empty()) return RunSystemPart(kit.launcher, arguments.systemPart);

  if (!IsUserAdministrator()) {
    std::fprintf(stderr, "check-launcher: run it elevated (as administrator): the launcher refuses other runs\n");
    return 2;
  }
  kit.plantedLibrary = FolderOfPath(kit.checker) + L"\\planted_library.dll";
  kit.underWine = RunningUnderWine();
  kit.nativeIs64 = NativeSystemIs64Bit();
  kit.systemTempBefore = FolderExists(SystemTempFolder());
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  kit.scratch = std::wstring(temp) + L"PqLauncherCheck-" + std::to_wstring(GetCurrentProcessId());
  RemoveTree(kit.scratch);
  CreateDirectoryW(kit.scratch.c_str(), nullptr);
  const std::wstring reportPath =
      FullPath(arguments.report.empty() ? FolderOfPath(kit.checker) + L"\\check-launcher-report.txt" : arguments.report);

  Output out;
  out.Line("# check-launcher: " + Utf8(kit.launcher));
  out.Line("# " + SystemDescription(kit));
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                       0, nullptr);

  CarriedPayload payload;
  std::string problem;
  if (!FileExists(kit.launcher) || !FileExists(kit.plantedLibrary)) {
    out.Case(Judge("kit_complete", {"missing " + Utf8(FileExists(kit.launcher) ? kit.plantedLibrary : kit.launcher)}, ""));
  } else if (!ReadCarriedPayload(kit.launcher, payload, problem)) {
    out.Case(Judge("kit_complete", {problem}, ""));
  } else {
    for (const CaseResult& result : CheckHeldInstall(kit, payload, arguments.holdMs)) out.Case(result);
    for (const CaseResult& result : CheckCleanup(kit, payload)) out.Case(result);
    out.Case(CheckSystemTempAccessList(kit));
    out.Case(CheckChildrenEnvironment(kit));
    for (const CaseResult& result : CheckPlantedLibraries(kit)) out.Case(result);
    out.Case(CheckInvisibleStation(kit));
    out.Case(CheckUnelevatedMessages(kit, arguments.holdMs));
    out.Case(CheckRunAsSystem(kit));
  }
  out.Case(CheckNothingLeft(kit));
  if (SUCCEEDED(com)) CoUninitialize();
  out.Line(SummaryLine(out.results()));

  WriteFileBytes(reportPath, out.text());
  if (ReadFileBytes(reportPath) != out.text()) {
    std::fprintf(stderr, "check-launcher: the report could not be written to %s\n", Utf8(reportPath).c_str());
    return 1;
  }
  return KitExitCode(out.results());
}
