// The cleanup flow's order and skips, driven through its steps table with fakes. Failure rows
// that Wine cannot produce for real (a file that cannot be written, a setup or library gone
// after extraction, a library that does not load, a setup that cannot start, no work folder, an
// overlong path) are covered only here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cleanup/cleanup_flow.h"

namespace {

using Calls = std::vector<std::wstring>;

const std::wstring kWork = L"C:\\Temp\\{P}\\";
const std::wstring kProgramFiles = L"C:\\Program Files (x86)";
const std::wstring kCommonPrograms = L"C:\\ProgramData\\Start Menu\\Programs";

// A machine as the flow sees it: the disk is a set of paths, filled by the extraction.
struct FakeMachine {
  std::wstring workFolder = kWork;
  bool workFolderReady = true;
  bool windows64 = true;
  bool pathConfirmed = true;
  bool environmentRead = true;
  bool tempFolderMade = true;
  std::map<std::uint16_t, std::wstring> strings = {
      {155, L"VPESetup32.exe"}, {156, L"VPESetup64.exe"}, {157, L"PQCOMUSBCLN.dll"}};
  std::set<std::wstring> failedExtractions;  // file names whose extraction reports a failure
  std::set<std::wstring> vanishedFiles;      // written, yet gone when the flow looks for them
  bool libraryLoads = true;
  bool libraryHasEntry = true;
  int runResult = 0;
  // Memory runs short from this check of the flow on (1: the first); 0: never.
  int memoryShortFromCheck = 0;
  int memoryChecks = 0;
  std::wstring programFiles = kProgramFiles;
  std::wstring commonPrograms = kCommonPrograms;

  std::set<std::wstring> disk;
  Calls calls;
  int libraryHandle = 0;  // its address stands for the loaded library

  // The steps are plain functions: they reach the machine of the running test through `current`.
  static FakeMachine* current;

  CleanupFlowSteps Steps() {
    current = this;
    CleanupFlowSteps s;
    s.prepareChildEnvironment = [] {
      current->calls.push_back(L"environment");
      return current->environmentRead;
    };
    s.prepareWorkFolder = [](std::wstring& folder) {
      FakeMachine& m = *current;
      m.calls.push_back(L"prepare");
      if (!m.workFolderReady) return false;
      folder = m.workFolder;
      m.disk.insert(m.workFolder);  // the folder itself exists from now on
      return true;
    };
    s.loadString = [](std::uint16_t id) {
      const auto found = current->strings.find(id);
      return found == current->strings.end() ? std::wstring() : found->second;
    };
    s.extractResourceToFile = [](std::uint16_t resourceId, const std::wstring& name, const std::wstring& folder) {
      FakeMachine& m = *current;
      m.calls.push_back(L"extract " + std::to_wstring(resourceId) + L" " + name);
      EXPECT_EQ(folder, m.workFolder);
      if (m.failedExtractions.count(name) != 0) return false;
      if (m.vanishedFiles.count(name) == 0) m.disk.insert(folder + name);
      return true;
    };
    // The flow forms its paths from the confirmed folder; here it is the same folder.
    s.confirmWorkFolder = [](const std::wstring& folder, std::wstring& confirmedFolder) {
      EXPECT_EQ(folder, current->workFolder);
      confirmedFolder = folder;
      return current->pathConfirmed;
    };
    s.makeRunTempFolder = [](const std::wstring& folder, const std::wstring& confirmedFolder) {
      EXPECT_EQ(folder, current->workFolder);
      current->calls.push_back(L"temp " + confirmedFolder);
      return current->tempFolderMade;
    };
    s.isWindows64Bit = [] { return current->windows64; };
    s.pathExists = [](const std::wstring& path) {
      current->calls.push_back(L"exists " + path);
      return current->disk.count(path) != 0;
    };
    s.loadLibrary = [](const std::wstring& path) -> CleanupLibraryHandle {
      current->calls.push_back(L"load " + path);
      return current->libraryLoads ? &current->libraryHandle : nullptr;
    };
    s.findEntry = [](CleanupLibraryHandle library, const char* name) -> CleanupEntry {
      EXPECT_EQ(library, &current->libraryHandle);
      current->calls.push_back(L"find " + std::wstring(name, name + std::char_traits<char>::length(name)));
      if (!current->libraryHasEntry) return nullptr;
      return [] {
        current->calls.push_back(L"entry");
        return 7;
      };
    };
    s.freeLibrary = [](CleanupLibraryHandle library) {
      EXPECT_EQ(library, &current->libraryHandle);
      current->calls.push_back(L"free");
    };
    s.runSetupAndWait = [](const std::wstring& program, const std::wstring& arguments) {
      current->calls.push_back(L"run " + program + L" " + arguments);
      return current->runResult;
    };
    s.deleteFolderTree = [](const std::wstring& folder) { current->calls.push_back(L"delete " + folder); };
    s.programFilesFolder = [] { return current->programFiles; };
    s.commonProgramsFolder = [] { return current->commonPrograms; };
    s.removeFolderIfEmpty = [](const std::wstring& folder) { current->calls.push_back(L"remove " + folder); };
    s.memoryRanShort = [] {
      ++current->memoryChecks;
      return current->memoryShortFromCheck > 0 && current->memoryChecks >= current->memoryShortFromCheck;
    };
    return s;
  }

  LauncherError Run() { return RunCleanupSteps(Steps()); }
};

FakeMachine* FakeMachine::current = nullptr;

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Calls kExtractAll = {L"extract 148 VPESetup32.exe", L"extract 149 VPESetup64.exe",
                           L"extract 150 PQCOMUSBCLN.dll"};
const Calls kProductFolders = {L"remove " + kProgramFiles + L"\\VANTREL", L"remove " + kCommonPrograms + L"\\VANTREL",
                               L"remove " + kCommonPrograms + L"\\VANTREL PQ Virtual Port Driver"};
const std::wstring kSetup64 = kWork + L"VPESetup64.exe";
const std::wstring kSetup32 = kWork + L"VPESetup32.exe";
const std::wstring kLibrary = kWork + L"PQCOMUSBCLN.dll";
const Calls kTests64 = {L"exists " + kSetup64, L"exists " + kLibrary};
const Calls kLibraryCall = {L"load " + kLibrary, L"find RCVCLN_UninstPQCOMUSB", L"entry", L"free"};

struct FlowCase {
  const char* name;
  void (*arrange)(FakeMachine&);
  LauncherError result;
  Calls calls;
};

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

class CleanupFlowCases : public testing::TestWithParam<FlowCase> {};

TEST_P(CleanupFlowCases, RunsTheStepsInOrderAndSetsTheResult) {
  FakeMachine machine;
  GetParam().arrange(machine);
  EXPECT_EQ(machine.Run(), GetParam().result);
  EXPECT_EQ(machine.calls, GetParam().calls);
}

// A work folder of `length` characters, ending with a backslash.
std::wstring WorkFolderOfLength(std::size_t length) {
  return L"C:\\" + std::wstring(length - 4, L'w') + L"\\";
}

const std::wstring kLongWork = WorkFolderOfLength(245);  // + "VPESetup64.exe" = 259, fits 260
const std::wstring kLongerWork = WorkFolderOfLength(246);  // + "VPESetup64.exe" = 260, does not

INSTANTIATE_TEST_SUITE_P(
    CleanupFlow, CleanupFlowCases,
    testing::Values(
        FlowCase{"Success", [](FakeMachine&) {}, 0,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kLibraryCall,
                       {L"run " + kSetup64 + L" /9", L"delete " + kWork}, kProductFolders})},
        FlowCase{"On32BitWindowsUsesThe32BitSetup", [](FakeMachine& m) { m.windows64 = false; }, 0,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, {L"exists " + kSetup32, L"exists " + kLibrary}, kLibraryCall,
                       {L"run " + kSetup32 + L" /9", L"delete " + kWork}, kProductFolders})},
        // The setup is missing: the library is still tested, then only the folders.
        FlowCase{"SetupMissing", [](FakeMachine& m) { m.vanishedFiles = {L"VPESetup64.exe"}; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kProductFolders})},
        // The other word size's setup being missing does not matter.
        FlowCase{"OtherSetupMissing", [](FakeMachine& m) { m.vanishedFiles = {L"VPESetup32.exe"}; }, 0,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kLibraryCall,
                       {L"run " + kSetup64 + L" /9", L"delete " + kWork}, kProductFolders})},
        FlowCase{"LibraryMissing", [](FakeMachine& m) { m.vanishedFiles = {L"PQCOMUSBCLN.dll"}; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kProductFolders})},
        FlowCase{"BothMissing",
                 [](FakeMachine& m) { m.vanishedFiles = {L"VPESetup64.exe", L"PQCOMUSBCLN.dll"}; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kProductFolders})},
        // Neither a library that does not load nor one without the entry changes the result.
        FlowCase{"LibraryDoesNotLoad", [](FakeMachine& m) { m.libraryLoads = false; }, 0,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64,
                       {L"load " + kLibrary, L"run " + kSetup64 + L" /9", L"delete " + kWork}, kProductFolders})},
        FlowCase{"LibraryWithoutEntry", [](FakeMachine& m) { m.libraryHasEntry = false; }, 0,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64,
                       {L"load " + kLibrary, L"find RCVCLN_UninstPQCOMUSB", L"free", L"run " + kSetup64 + L" /9",
                        L"delete " + kWork},
                       kProductFolders})},
        // A setup that cannot start (or crashed without a code): 1001, yet the work folder is
        // deleted.
        FlowCase{"SetupCannotStart", [](FakeMachine& m) { m.runResult = 2; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kLibraryCall,
                       {L"run " + kSetup64 + L" /9", L"delete " + kWork}, kProductFolders})},
        // Only 2 means the program did not run.
        FlowCase{"SetupRanWithOtherResult", [](FakeMachine& m) { m.runResult = 1; }, 0,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, kLibraryCall,
                       {L"run " + kSetup64 + L" /9", L"delete " + kWork}, kProductFolders})},
        // A work folder whose path cannot be confirmed to lead to the held folder: nothing is
        // loaded or run from it, and it goes again.
        FlowCase{"WorkFolderPathNotConfirmed", [](FakeMachine& m) { m.pathConfirmed = false; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"delete " + kWork}, kProductFolders})},
        // The emulator setup's environment cannot be read: nothing is made, the product folders
        // are still offered.
        FlowCase{"EnvironmentNotRead", [](FakeMachine& m) { m.environmentRead = false; }, 1001,
                 Join({{L"environment"}, kProductFolders})},
        // The run's temporary folder cannot be made: nothing is loaded or run, and the folder goes.
        FlowCase{"RunTempFolderNotMade", [](FakeMachine& m) { m.tempFolderMade = false; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork, L"delete " + kWork},
                       kProductFolders})},
        // An allocation failed on the way: nothing is loaded or run, and the folder goes.
        FlowCase{"MemoryRanShort", [](FakeMachine& m) { m.memoryShortFromCheck = 2; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kWork}, kTests64, {L"delete " + kWork}, kProductFolders})},
        // Short before the work folder is made: nothing is made, the product folders are still
        // offered.
        FlowCase{"MemoryRanShortAtTheStart", [](FakeMachine& m) { m.memoryShortFromCheck = 1; }, 1001,
                 Join({kProductFolders})},
        FlowCase{"NoWorkFolder", [](FakeMachine& m) { m.workFolderReady = false; }, 1001,
                 Join({{L"environment", L"prepare"}, kProductFolders})},
        // A file that cannot be written whole (disk full, access denied, no resource, no name)
        // stops the writing: what was written is deleted, nothing is loaded or run, and the
        // product folders are still offered.
        // On 64-bit Windows the 32-bit setup is not used, yet the payload is not whole.
        FlowCase{"UnusedSetupNotWritten", [](FakeMachine& m) { m.failedExtractions = {L"VPESetup32.exe"}; }, 1001,
                 Join({{L"environment", L"prepare", L"extract 148 VPESetup32.exe", L"delete " + kWork}, kProductFolders})},
        FlowCase{"LibraryNotWritten", [](FakeMachine& m) { m.failedExtractions = {L"PQCOMUSBCLN.dll"}; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"delete " + kWork}, kProductFolders})},
        // Without a name the path would be the work folder itself: nothing to write to.
        FlowCase{"SetupNameMissing", [](FakeMachine& m) { m.strings.erase(156); }, 1001,
                 Join({{L"environment", L"prepare", L"extract 148 VPESetup32.exe", L"delete " + kWork}, kProductFolders})},
        FlowCase{"LibraryNameMissing", [](FakeMachine& m) { m.strings.erase(157); }, 1001,
                 Join({{L"environment", L"prepare", L"extract 148 VPESetup32.exe", L"extract 149 VPESetup64.exe",
                        L"delete " + kWork},
                       kProductFolders})},
        // 259 characters fit the 260-character buffer; the 260-character library path does not
        // and counts as missing.
        FlowCase{"SetupPathFitsLibraryPathDoesNot", [](FakeMachine& m) { m.workFolder = kLongWork; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kLongWork}, {L"exists " + kLongWork + L"VPESetup64.exe"}, kProductFolders})},
        FlowCase{"NeitherPathFits", [](FakeMachine& m) { m.workFolder = kLongerWork; }, 1001,
                 Join({{L"environment", L"prepare"}, kExtractAll, {L"temp " + kLongerWork}, kProductFolders})}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(CleanupFlow, CallsTheEntryOnceAndFreesTheLibraryBeforeTheSetupRuns) {
  FakeMachine machine;
  EXPECT_EQ(machine.Run(), 0);
  const Calls& c = machine.calls;
  EXPECT_EQ(std::count(c.begin(), c.end(), L"entry"), 1);
  const auto freed = std::find(c.begin(), c.end(), L"free");
  const auto ran = std::find(c.begin(), c.end(), L"run " + kSetup64 + L" /9");
  ASSERT_NE(freed, c.end());
  ASSERT_NE(ran, c.end());
  EXPECT_LT(freed, ran);
}

struct BaseCase {
  const char* name;
  std::wstring programFiles;
  std::wstring commonPrograms;
  Calls removals;
};

void PrintTo(const BaseCase& c, std::ostream* out) { *out << c.name; }

class CleanupProductFolders : public testing::TestWithParam<BaseCase> {};

// The folders are offered on the successful path and after each kind of skip; an empty base
// offers nothing below it.
TEST_P(CleanupProductFolders, OffersTheFoldersBelowEachBaseInOrderOnEveryPath) {
  const std::vector<void (*)(FakeMachine&)> paths = {
      [](FakeMachine&) {},
      [](FakeMachine& m) { m.vanishedFiles = {L"VPESetup64.exe"}; },
      [](FakeMachine& m) { m.vanishedFiles = {L"PQCOMUSBCLN.dll"}; },
      [](FakeMachine& m) { m.failedExtractions = {L"VPESetup64.exe"}; },
      [](FakeMachine& m) { m.runResult = 2; },
      [](FakeMachine& m) { m.workFolderReady = false; },
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE("path " + std::to_string(i));
    FakeMachine machine;
    machine.programFiles = GetParam().programFiles;
    machine.commonPrograms = GetParam().commonPrograms;
    paths[i](machine);
    machine.Run();
    Calls removals;
    for (const std::wstring& call : machine.calls) {
      if (call.rfind(L"remove ", 0) == 0) removals.push_back(call);
    }
    EXPECT_EQ(removals, GetParam().removals);
    // The removals are the flow's last steps.
    ASSERT_GE(machine.calls.size(), removals.size());
    EXPECT_TRUE(std::equal(removals.begin(), removals.end(), machine.calls.end() - removals.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    CleanupFlow, CleanupProductFolders,
    testing::Values(BaseCase{"BothBases", kProgramFiles, kCommonPrograms, kProductFolders},
                    BaseCase{"NoProgramFiles", L"", kCommonPrograms,
                             {L"remove " + kCommonPrograms + L"\\VANTREL",
                              L"remove " + kCommonPrograms + L"\\VANTREL PQ Virtual Port Driver"}},
                    BaseCase{"NoCommonPrograms", kProgramFiles, L"", {L"remove " + kProgramFiles + L"\\VANTREL"}},
                    BaseCase{"NoBase", L"", L"", {}}),
    [](const testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

}  // namespace
