// What the setup programs find in their environment when the user has bent TEMP, TMP, PATH,
// ComSpec and windir: the machine's values and a temporary folder of the run inside the work
// folder, never the user's.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "registry_fixture.h"

namespace {

const wchar_t kUserEnvironmentKey[] = L"Environment";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithFolder(const std::string& path, const std::wstring& folder) {
  const std::string prefix = Lower(Utf8(folder) + "\\");
  return Lower(path).compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = list.find(';', at);
    entries.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return entries;
    at = end + 1;
  }
}

std::wstring SystemWindowsFolder() {
  wchar_t windows[MAX_PATH + 1] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  return windows;
}

// The user's HKCU\Environment points TEMP and TMP at a folder of the user's and puts a folder of
// the user's on PATH, and the launcher is handed that environment, as a user's logon builds it,
// with ComSpec and windir set per user on top. (Wine builds a process's environment from
// HKCU\Environment only for a new process tree, so the values are also passed to the launcher
// directly.)
class ChildEnvironmentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveWorkFolderLeftovers();
    root_ = FreshScratchFolder(L"child-environment");
    userTemp_ = root_ + L"\\usertemp";
    userBin_ = root_ + L"\\userbin";
    logs_ = root_ + L"\\logs";
    for (const std::wstring& folder : {userTemp_, userBin_, logs_}) CreateDirectoryW(folder.c_str(), nullptr);
    SetRegistryString(HKEY_CURRENT_USER, kUserEnvironmentKey, L"TEMP", userTemp_);
    SetRegistryString(HKEY_CURRENT_USER, kUserEnvironmentKey, L"TMP", userTemp_);
    SetRegistryString(HKEY_CURRENT_USER, kUserEnvironmentKey, L"PATH", userBin_);
  }
  void TearDown() override { RemoveWorkFolderLeftovers(); }

  // Besides TEMP and TMP, which the run options point at the user's temporary folder.
  std::vector<std::pair<std::wstring, std::wstring>> UserEnvironment() const {
    std::vector<wchar_t> path(GetEnvironmentVariableW(L"PATH", nullptr, 0) + 1);
    GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    return {{L"PATH", userBin_ + L";" + path.data()},
            {L"ComSpec", userBin_ + L"\\cmd.exe"},
            {L"windir", userBin_}};
  }

  // One child's report: its TEMP and TMP lie in the work folder's temporary folder, which it
  // could write; nothing of PATH, ComSpec or windir is the user's, and each is the machine's.
  void ExpectMachineEnvironment(const Report& report) const {
    const std::wstring runTemp = LauncherWorkFolder() + L"\\~run-temp";
    EXPECT_EQ(Lower(First(report, "env_TEMP")), Lower(Utf8(runTemp)));
    EXPECT_EQ(Lower(First(report, "env_TMP")), Lower(Utf8(runTemp)));
    EXPECT_TRUE(StartsWithFolder(First(report, "env_TEMP"), LauncherWorkFolder())) << First(report, "env_TEMP");
    EXPECT_EQ(First(report, "temp_written"), "1");

    const std::wstring windows = SystemWindowsFolder();
    ASSERT_EQ(report.count("env_PATH"), 1u) << "the machine's PATH was not handed on";
    for (const std::string& entry : SplitList(First(report, "env_PATH"))) {
      EXPECT_FALSE(StartsWithFolder(entry + "\\", root_)) << "the user's PATH entry " << entry;
      EXPECT_TRUE(StartsWithFolder(entry + "\\", windows)) << "not the machine's: " << entry;
    }
    EXPECT_EQ(Lower(First(report, "env_windir")), Lower(Utf8(windows)));
    EXPECT_EQ(Lower(First(report, "env_ComSpec")), Lower(Utf8(windows) + "\\system32\\cmd.exe"));
  }

  void ExpectNothingLeft() const {
    EXPECT_FALSE(FolderExists(LauncherWorkFolder() + L"\\~run-temp"));
    EXPECT_FALSE(FolderExists(LauncherWorkFolder()));
    EXPECT_TRUE(FolderEntries(userTemp_).empty()) << "a child wrote into the user's TEMP";
  }

  std::wstring root_;
  std::wstring userTemp_;
  std::wstring userBin_;
  std::wstring logs_;
  SavedRegistryValue savedTemp_{HKEY_CURRENT_USER, kUserEnvironmentKey, L"TEMP"};
  SavedRegistryValue savedTmp_{HKEY_CURRENT_USER, kUserEnvironmentKey, L"TMP"};
  SavedRegistryValue savedPath_{HKEY_CURRENT_USER, kUserEnvironmentKey, L"PATH"};
};

TEST_F(ChildEnvironmentRun, InstallHandsTheSetupTheMachinesEnvironment) {
  const std::wstring reportPath = logs_ + L"\\report.txt";
  const ProcessOutcome outcome = RunProcess(LauncherRunOptions(L"-s1", userTemp_, reportPath, UserEnvironment()));
  EXPECT_EQ(outcome.exitCode, 0u);
  const Report report = ReadReport(reportPath);
  // The report's own variable reached the setup: the others pass on as they were.
  ASSERT_FALSE(report.empty()) << "the setup did not run";
  ExpectMachineEnvironment(report);
  ExpectNothingLeft();
}

TEST_F(ChildEnvironmentRun, CleanupHandsTheEmulatorSetupTheMachinesEnvironment) {
  const std::wstring environmentLog = logs_ + L"\\environment.txt";
  std::vector<std::pair<std::wstring, std::wstring>> extra = UserEnvironment();
  extra.emplace_back(L"STANDIN_EMULATOR_ENVIRONMENT", environmentLog);
  const ProcessOutcome outcome = RunProcess(CleanupRunOptions(userTemp_, logs_, extra));
  EXPECT_EQ(outcome.exitCode, 0u);
  ASSERT_EQ(ReadLines(logs_ + L"\\emulator.log").size(), 1u) << "the emulator setup did not run once";
  const Report report = ReadReport(environmentLog);
  ASSERT_FALSE(report.empty()) << "the emulator setup reported no environment";
  ExpectMachineEnvironment(report);
  ExpectNothingLeft();
}

}  // namespace
