// The cleanup flow (-u3) of the built launcher, end to end under Wine with the stand-in cleanup
// library and port-emulator setups. Wine cannot produce the failure rows for real (a payload file
// missing after extraction, a library that does not load or lacks its entry, a setup that
// cannot start, no work folder): tests/unit/cleanup_flow_test.cpp drives each of those through
// the flow's steps table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "change_attempts.h"
#include "cleanup/cleanup_flow_win32.h"
#include "folders/folder_services_win32.h"
#include "launcher_process.h"
#include "unix_links.h"

namespace {

// --- Loading the cleanup library ----------------------------------------------------------------

// What the fake LoadLibraryExW was asked and what it answers.
struct {
  DWORD firstError;  // 0: the first call loads it
  HMODULE loaded;
  std::vector<DWORD> flags;
  std::vector<std::wstring> paths;
  std::vector<std::wstring> currentFolders;  // during each call
  std::vector<std::wstring> searchPaths;     // PATH during each call
} seen;

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, folder);
  return folder;
}

std::wstring SearchPath() {
  std::vector<wchar_t> text(GetEnvironmentVariableW(L"PATH", nullptr, 0) + 1);
  GetEnvironmentVariableW(L"PATH", text.data(), static_cast<DWORD>(text.size()));
  return text.data();
}

HMODULE WINAPI FakeLoadLibraryEx(LPCWSTR path, HANDLE, DWORD flags) {
  seen.paths.push_back(path);
  seen.flags.push_back(flags);
  seen.currentFolders.push_back(CurrentFolder());
  seen.searchPaths.push_back(SearchPath());
  if (seen.flags.size() == 1 && seen.firstError != 0) {
    SetLastError(seen.firstError);
    return nullptr;
  }
  return seen.loaded;
}

// Where the system knows no LOAD_LIBRARY_SEARCH_* flags, the fallback load finds dependencies
// only in the library's folder and the system folders: the current folder is the library's
// and PATH holds the system folders alone while it runs, and both are as they were afterwards.
TEST(CleanupLibraryLoad, UsesTheSafeSearchFlagsAndFallsBackOnlyWhereTheyAreUnknown) {
  const HMODULE loaded = reinterpret_cast<HMODULE>(0x10000);
  const DWORD safeFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  const std::wstring folder = FreshScratchFolder(L"library-load");
  const std::wstring library = folder + L"\\PQCOMUSBCLN.dll";
  wchar_t system[MAX_PATH + 1] = {};
  wchar_t windows[MAX_PATH + 1] = {};
  GetSystemDirectoryW(system, MAX_PATH + 1);
  GetWindowsDirectoryW(windows, MAX_PATH + 1);
  const struct {
    const char* name;
    DWORD firstError;  // 0: the first call loads it
    HMODULE expected;
    std::vector<DWORD> flags;
  } cases[] = {
      {"flags known", 0, loaded, {safeFlags}},
      {"flags unknown to an old system", ERROR_INVALID_PARAMETER, loaded, {safeFlags, LOAD_WITH_ALTERED_SEARCH_PATH}},
      {"library missing", ERROR_MOD_NOT_FOUND, nullptr, {safeFlags}},
      {"library broken", ERROR_BAD_EXE_FORMAT, nullptr, {safeFlags}},
  };
  const LibraryCalls fake = {FakeLoadLibraryEx};
  const std::wstring folderBefore = CurrentFolder();
  const std::wstring pathBefore = SearchPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen = {c.firstError, loaded, {}, {}, {}, {}};
    const LibraryCalls* real = SetLibraryCallsForTesting(&fake);
    const HMODULE result = LoadCleanupLibrary(library);
    SetLibraryCallsForTesting(real);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(seen.flags, c.flags);
    for (const std::wstring& path : seen.paths) EXPECT_EQ(path, library);
    if (c.flags.size() == 2) {
      EXPECT_EQ(seen.currentFolders[1] + (seen.currentFolders[1].back() == L'\\' ? L"" : L"\\"), folder + L"\\");
      EXPECT_EQ(seen.searchPaths[1], std::wstring(system) + L";" + windows);
    }
    EXPECT_EQ(CurrentFolder(), folderBefore);
    EXPECT_EQ(SearchPath(), pathBefore);
  }
}

TEST(CleanupLibraryLoad, LoadsTheStandInLibraryByItsFullPath) {
  const std::wstring library = PayloadDir() + L"\\cleanup\\PQCOMUSBCLN.dll";
  ASSERT_TRUE(FileExists(library)) << Utf8(library);
  const HMODULE module = LoadCleanupLibrary(library);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(module, kCleanupEntryName), nullptr);
  FreeLibrary(module);
}

// --- The launcher's -u3 run ---------------------------------------------------------------------

enum class FolderState { Missing, Empty, HoldsFile };

class CleanupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = FreshScratchFolder(L"cleanup-temp");
    logs_ = FreshScratchFolder(L"cleanup-logs");
    const std::wstring programFiles = GetProgramFilesFolder();
    const std::wstring commonPrograms = GetCommonProgramsFolder();
    ASSERT_FALSE(programFiles.empty());
    ASSERT_FALSE(commonPrograms.empty());
    productFolders_ = {programFiles + L"\\VANTREL", commonPrograms + L"\\VANTREL",
                       commonPrograms + L"\\VANTREL PQ Virtual Port Driver"};
    for (const std::wstring& folder : productFolders_) RemoveTree(folder);
  }
  void TearDown() override {
    for (const std::wstring& folder : productFolders_) RemoveTree(folder);
    RemoveTree(temp_);
    RemoveTree(logs_);
  }

  ProcessOutcome Run(std::vector<std::pair<std::wstring, std::wstring>> extra = {}) {
    ProcessOptions options = CleanupRunOptions(temp_, logs_, std::move(extra));
    options.timeoutMs = 60000;
    return RunProcess(options);
  }

  std::wstring WorkFolder() const { return LauncherWorkFolder(); }

  std::wstring temp_;
  std::wstring logs_;
  std::vector<std::wstring> productFolders_;
};

TEST_F(CleanupRun, CallsTheEntryRunsThe64BitSetupAndDeletesTheWorkFolder) {
  // A work folder left by an earlier run goes with everything in it.
  CreateDirectoryW(SystemTempFolder().c_str(), nullptr);
  CreateDirectoryW(WorkFolder().c_str(), nullptr);
  WriteFileBytes(WorkFolder() + L"\\leftover.txt", "old");

  const ProcessOutcome outcome = Run();

  ASSERT_TRUE(outcome.started);
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty());
  const std::vector<std::string> calls = ReadLines(logs_ + L"\\cleanup.log");
  ASSERT_EQ(calls.size(), 1u);
  const std::string expectedCall = "RCVCLN_UninstPQCOMUSB|" + Utf8(WorkFolder()) + "\\PQCOMUSBCLN.dll";
  EXPECT_EQ(_stricmp(calls[0].c_str(), expectedCall.c_str()), 0) << calls[0] << "\nexpected " << expectedCall;
  EXPECT_EQ(ReadLines(logs_ + L"\\emulator.log"), std::vector<std::string>{"VPESetup64.exe|/9"});
  EXPECT_EQ(GetFileAttributesW(WorkFolder().c_str()), INVALID_FILE_ATTRIBUTES);
}

// The files the run wrote stay as written while it holds them, which is until the emulator setup
// has run: another process can neither delete, replace, rename nor open for writing any of the
// three. Every attempt is made while the setup runs: it logs its start, then sleeps, and the
// attempts end well within the sleep after the log was seen.
TEST_F(CleanupRun, TheHeldPayloadCannotBeReplacedOrDeletedWhileTheSetupRuns) {
  constexpr DWORD kSetupSleepMs = 5000;
  RunningProcess running;
  ASSERT_TRUE(StartProcess(
      CleanupRunOptions(temp_, logs_, {{L"STANDIN_EMULATOR_SLEEP_MS", std::to_wstring(kSetupSleepMs)}}), running));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(logs_ + L"\\emulator.log"); })) << "the emulator setup never ran";
  const DWORD seen = GetTickCount();
  const std::wstring replacement = temp_ + L"\\replacement";
  std::vector<std::pair<std::string, std::string>> changes;
  for (const wchar_t* name : {L"VPESetup32.exe", L"VPESetup64.exe", L"PQCOMUSBCLN.dll"}) {
    WriteFileBytes(replacement, "not the payload's");
    const std::string written = ReadFileBytes(PayloadDir() + L"\\cleanup\\" + name);
    ASSERT_FALSE(written.empty()) << Utf8(name);
    changes.emplace_back(Utf8(name), ChangesToHeldFile(WorkFolder() + L"\\" + name, replacement, written));
  }
  const DWORD attemptsTook = GetTickCount() - seen;

  const ProcessOutcome outcome = WaitForOutcome(running, 60000);
  ASSERT_LT(attemptsTook, kSetupSleepMs - 1000) << "the attempts may have come after the setup had ended";
  for (const auto& [name, changed] : changes) EXPECT_EQ(changed, "") << name;
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_EQ(ReadLines(logs_ + L"\\emulator.log"), std::vector<std::string>{"VPESetup64.exe|/9"});
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

// The port-emulator setup reports no code to anyone: an exception status alone means it crashed.
TEST_F(CleanupRun, EmulatorSetupThatCrashesEndsWith1001) {
  const struct {
    const char* name;
    std::wstring exitStatus;
    DWORD exitCode;
  } cases[] = {
      {"access violation", std::to_wstring(0xC0000005u), 1001},
      {"fast fail", std::to_wstring(0xC0000409u), 1001},
      {"ordinary failure status", L"1603", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW((logs_ + L"\\emulator.log").c_str());
    const ProcessOutcome outcome = Run({{L"STANDIN_EMULATOR_EXIT", c.exitStatus}});
    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(ReadLines(logs_ + L"\\emulator.log"), std::vector<std::string>{"VPESetup64.exe|/9"});
    EXPECT_EQ(GetFileAttributesW(WorkFolder().c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// Each product folder goes when it holds no file, stays with its file when it holds one, and
// is no error when missing.
TEST_F(CleanupRun, RemovesOnlyTheEmptyProductFolders) {
  using S = FolderState;
  const struct {
    const char* name;
    FolderState states[3];  // Program Files VANTREL, Start-menu VANTREL, Start-menu driver folder
  } cases[] = {
      {"all empty", {S::Empty, S::Empty, S::Empty}},
      {"Program Files folder holds a file", {S::HoldsFile, S::Empty, S::Missing}},
      {"Start-menu folders hold files", {S::Missing, S::HoldsFile, S::HoldsFile}},
      {"mixed", {S::Empty, S::Missing, S::HoldsFile}},
      {"none exists", {S::Missing, S::Missing, S::Missing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < 3; ++i) {
      RemoveTree(productFolders_[i]);
      if (c.states[i] == S::Missing) continue;
      CreateDirectoryW(productFolders_[i].c_str(), nullptr);
      // An empty sub-folder counts as nothing; a file anywhere keeps the folder.
      CreateDirectoryW((productFolders_[i] + L"\\sub").c_str(), nullptr);
      if (c.states[i] == S::HoldsFile) WriteFileBytes(productFolders_[i] + L"\\sub\\other.txt", "another product");
    }
    DeleteFileW((logs_ + L"\\emulator.log").c_str());

    const ProcessOutcome outcome = Run();

    ASSERT_TRUE(outcome.started);
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(ReadLines(logs_ + L"\\emulator.log"), std::vector<std::string>{"VPESetup64.exe|/9"});
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(Utf8(productFolders_[i]));
      if (c.states[i] == S::HoldsFile) {
        EXPECT_EQ(ReadFileBytes(productFolders_[i] + L"\\sub\\other.txt"), "another product");
      } else {
        EXPECT_EQ(GetFileAttributesW(productFolders_[i].c_str()), INVALID_FILE_ATTRIBUTES);
      }
    }
  }
}

}  // namespace
