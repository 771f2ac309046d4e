// DLLs a hostile user leaves in the launcher's folder (a download folder) under the names of
// system DLLs that are no KnownDLLs, beside the launcher and in a "<launcher>.exe.local" folder:
// none of them is ever loaded into the elevated launcher, and the run still installs.
//
// Wine prefers its builtin DLLs to files it finds by search. The test entry
// wine_tests_planted_libraries runs these tests with WINEDLLOVERRIDES preferring native DLLs of
// these names (Wine reads it only from the environment its process starts with), so a search
// that reaches the launcher's folder loads the planted file, as Windows would; without it the
// run says so and skips. version.dll is planted but left to Wine: Wine's own user32 imports it
// and Wine keeps no KnownDLLs, so preferring a native one would load it into any program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher_process.h"

namespace {

const wchar_t* const kPlantedNames[] = {L"comctl32.dll", L"version.dll", L"uxtheme.dll", L"dwmapi.dll",
                                        L"cryptbase.dll"};
const wchar_t kPreferPlanted[] = L"comctl32,uxtheme,dwmapi,cryptbase=n,b";

// Inside "<launcher>.exe.local": the folder itself, and the common controls' side-by-side
// folders a redirection would look in (Wine's own name for them, and Windows' for both word
// sizes).
const wchar_t* const kLocalFolders[] = {
    L"",
    L"amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0.2600.2982_none_deadbeef",
    L"amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0.19041.1110_none_60b5254171f9507e",
    L"x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.19041.1110_none_a8625c1886757984",
};

std::wstring PlantedLibrary() { return StandinProgram(L"planted_library.dll"); }

std::string LogText(const std::wstring& log) { return FileExists(log) ? ReadFileBytes(log) : std::string(); }

// The logging library works: loaded by its path, it writes its line. Without this, an empty log
// below would prove nothing.
TEST(PlantedLibrary, LogsEveryLoad) {
  const std::wstring folder = FreshScratchFolder(L"planted-probe");
  const std::wstring probe = folder + L"\\planted_probe.dll";
  const std::wstring log = folder + L"\\loads.log";
  ASSERT_TRUE(CopyFileW(PlantedLibrary().c_str(), probe.c_str(), FALSE)) << Utf8(PlantedLibrary());
  ASSERT_TRUE(SetEnvironmentVariableW(L"STANDIN_PLANTED_LOG", log.c_str()));
  HMODULE loaded = LoadLibraryW(probe.c_str());
  SetEnvironmentVariableW(L"STANDIN_PLANTED_LOG", nullptr);
  ASSERT_NE(loaded, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(loaded, "InitCommonControlsEx"), nullptr);
  FreeLibrary(loaded);
  EXPECT_NE(LogText(log).find("loaded|" + Utf8(probe) + "|"), std::string::npos) << LogText(log);
}

TEST(PlantedLibrary, NoneBesideTheLauncherIsLoadedAndTheRunInstalls) {
  wchar_t overrides[128] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 128);
  if (std::wstring(overrides) != kPreferPlanted) {
    GTEST_SKIP() << "WINEDLLOVERRIDES is not " << Utf8(kPreferPlanted) << ": Wine would load no planted DLL";
  }
  const std::wstring folder = FreshScratchFolder(L"planted-downloads");
  const std::wstring launcher = folder + L"\\PQVirtualPortDriverSetup.exe";
  ASSERT_TRUE(CopyFileW(LauncherExe().c_str(), launcher.c_str(), FALSE));
  std::vector<std::wstring> planted;
  for (const wchar_t* name : kPlantedNames) planted.push_back(folder + L"\\" + name);
  for (const wchar_t* sub : kLocalFolders) {
    std::wstring local = launcher + L".local";
    if (*sub != L'\0') local += std::wstring(L"\\") + sub;
    ASSERT_TRUE(CreateDirectoryW(local.c_str(), nullptr)) << Utf8(local);
    for (const wchar_t* name : kPlantedNames) planted.push_back(local + L"\\" + name);
  }
  for (const std::wstring& path : planted) {
    ASSERT_TRUE(CopyFileW(PlantedLibrary().c_str(), path.c_str(), FALSE)) << Utf8(path);
  }

  RemoveWorkFolderLeftovers();
  const std::wstring temp = FreshScratchFolder(L"planted-temp");
  const std::wstring log = temp + L"\\loads.log";
  ProcessOptions options = LauncherRunOptions(L"-s1", temp, temp + L"\\report.txt",
                                              {{L"STANDIN_PLANTED_LOG", log}});
  options.program = launcher;
  const ProcessOutcome outcome = RunProcess(options);

  EXPECT_EQ(LogText(log), "") << "planted DLLs were loaded";
  ASSERT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_FALSE(ReadReport(temp + L"\\report.txt").empty()) << "the setup did not run";
  EXPECT_FALSE(FolderExists(LauncherWorkFolder()));
  RemoveTree(folder);
}

}  // namespace
