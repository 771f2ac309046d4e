// The check kit's launchers with planted faults (cmake/CheckKitFaults.cmake) carry their faults,
// seen as a kit run sees them, and still install: a kit that passes one of them has missed it.
// Only the x64 tree builds them and names their folder (CHECK_KIT_FAULTS_DIR); elsewhere, as
// in the 32-bit guest, these tests skip.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "launcher_process.h"

namespace {

std::wstring FaultLauncher(const wchar_t* fault) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"CHECK_KIT_FAULTS_DIR", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(folder) + L"\\" + fault + L"\\PQVirtualPortDriverSetup.exe";
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// In the suite of the planted-DLL tests, whose entry has Wine prefer a native comctl32 found by
// search, as Windows' loader would take it (cmake/WineTests.cmake).
TEST(PlantedLibrary, Comctl32ImportFaultLoadsTheOneBesideTheLauncher) {
  const std::wstring built = FaultLauncher(L"comctl32_import");
  if (built.empty()) GTEST_SKIP() << "CHECK_KIT_FAULTS_DIR is not set: no launchers with planted faults here";
  wchar_t overrides[128] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 128);
  if (std::wstring(overrides).find(L"comctl32") == std::wstring::npos) {
    GTEST_SKIP() << "WINEDLLOVERRIDES does not name comctl32: Wine would load its own";
  }
  const std::wstring folder = FreshScratchFolder(L"fault-comctl32-import");
  const std::wstring launcher = folder + L"\\PQVirtualPortDriverSetup.exe";
  const std::wstring planted = folder + L"\\comctl32.dll";
  ASSERT_TRUE(CopyFileW(built.c_str(), launcher.c_str(), FALSE)) << Utf8(built);
  ASSERT_TRUE(CopyFileW(StandinProgram(L"planted_library.dll").c_str(), planted.c_str(), FALSE));

  RemoveWorkFolderLeftovers();
  const std::wstring temp = FreshScratchFolder(L"fault-comctl32-import-temp");
  const std::wstring log = temp + L"\\loads.log";
  ProcessOptions options = LauncherRunOptions(L"-s1", temp, temp + L"\\report.txt", {{L"STANDIN_PLANTED_LOG", log}});
  options.program = launcher;
  const ProcessOutcome outcome = RunProcess(options);

  // The loader names the file as the import does (COMCTL32.dll).
  const std::wstring loads = Lower(FileExists(log) ? Wide(ReadFileBytes(log)) : std::wstring());
  EXPECT_NE(loads.find(Lower(L"loaded|" + planted + L"|" + launcher)), std::wstring::npos)
      << "the planted comctl32.dll was not loaded: " << Utf8(loads);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_FALSE(ReadReport(temp + L"\\report.txt").empty()) << "the setup did not run";
  EXPECT_FALSE(FolderExists(LauncherWorkFolder()));
  RemoveTree(folder);
}

TEST(CheckKitFaultLaunchers, UserEnvironmentFaultHandsTheSetupTheUsersTemp) {
  const std::wstring launcher = FaultLauncher(L"user_environment");
  if (launcher.empty()) GTEST_SKIP() << "CHECK_KIT_FAULTS_DIR is not set: no launchers with planted faults here";
  RemoveWorkFolderLeftovers();
  const std::wstring userTemp = FreshScratchFolder(L"fault-user-environment");
  const std::wstring reportPath = userTemp + L"\\report.txt";
  ProcessOptions options = LauncherRunOptions(L"-s1", userTemp, reportPath);
  options.program = launcher;
  const ProcessOutcome outcome = RunProcess(options);

  EXPECT_EQ(outcome.exitCode, 0u);
  const Report report = ReadReport(reportPath);
  ASSERT_FALSE(report.empty()) << "the setup did not run";
  EXPECT_EQ(Lower(Wide(First(report, "env_TEMP"))), Lower(userTemp));
  EXPECT_EQ(Lower(Wide(First(report, "env_TMP"))), Lower(userTemp));
  EXPECT_FALSE(FolderExists(LauncherWorkFolder()));
}

}  // namespace
