// Tests of the install flow over fake platform steps: step order, failed runs, 1001.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_flow.h"
#include "launcher_phases.h"

namespace {

struct FakeInstall {
  bool folderReady = true;
  bool payloadWritten = true;
  bool confirmed = true;
  bool environmentRead = true;
  bool tempFolderMade = true;
  bool pathFits = true;
  bool setupExists = true;
  bool portsWritten = true;
  int runResult = 0;
  // Memory runs short from this check of the flow on (1: the first); 0: never.
  int memoryShortFromCheck = 0;
  int memoryChecks = 0;
  std::vector<std::wstring> calls;
  std::wstring ranProgram;
  std::wstring ranArguments;

  // The steps are plain functions: they reach the fake of the running test through `current`.
  static FakeInstall* current;

  InstallFlowSteps Steps() {
    current = this;
    InstallFlowSteps s;
    s.prepareChildEnvironment = [] {
      current->calls.push_back(L"environment");
      return current->environmentRead;
    };
    s.prepareWorkFolder = [](std::wstring& folder) {
      current->calls.push_back(L"prepare");
      folder = L"C:\\T\\{P}\\";
      return current->folderReady;
    };
    s.writeInstallPayload = [](const std::wstring& folder) {
      current->calls.push_back(L"payload " + folder);
      return current->payloadWritten;
    };
    // The confirmed path differs from the one the folder was made under: programs are named
    // by the confirmed one.
    s.confirmWorkFolder = [](const std::wstring&, std::wstring& confirmedFolder) {
      current->calls.push_back(L"confirm");
      confirmedFolder = L"C:\\R\\{P}\\";
      return current->confirmed;
    };
    // The children's temporary folder is named below the confirmed path, as the programs are.
    s.makeRunTempFolder = [](const std::wstring& folder, const std::wstring& confirmedFolder) {
      current->calls.push_back(L"temp " + folder + L" " + confirmedFolder);
      return current->tempFolderMade;
    };
    s.buildSetupProgramPath = [](const std::wstring& folder, std::wstring& path) {
      path = folder + L"setup.exe";
      return current->pathFits;
    };
    s.pathExists = [](const std::wstring& path) {
      current->calls.push_back(L"exists " + path);
      return current->setupExists;
    };
    s.writePortsFile = [](const std::wstring& folder) {
      current->calls.push_back(L"ports " + folder);
      return current->portsWritten;
    };
    s.runSetupAndWait = [](const std::wstring& program, const std::wstring& arguments) {
      current->calls.push_back(L"run");
      current->ranProgram = program;
      current->ranArguments = arguments;
      return current->runResult;
    };
    s.writeDriverModeMarkers = [](const std::wstring& args) { current->calls.push_back(L"markers " + args); };
    s.deleteFolderTree = [](const std::wstring& folder) { current->calls.push_back(L"delete " + folder); };
    s.memoryRanShort = [] {
      ++current->memoryChecks;
      return current->memoryShortFromCheck > 0 && current->memoryChecks >= current->memoryShortFromCheck;
    };
    return s;
  }

  LauncherError Run(const std::wstring& args) {
    return RunInstallFlow(args, L"/clone_wait", L"/W32:42:1024", Steps());
  }
};

FakeInstall* FakeInstall::current = nullptr;

using Calls = std::vector<std::wstring>;

TEST(RunInstallFlow, RunsEveryStepInOrder) {
  FakeInstall f;
  EXPECT_EQ(f.Run(L"-KM"), 0);
  EXPECT_EQ(f.calls, (Calls{L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe",
                            L"ports C:\\T\\{P}\\", L"temp C:\\T\\{P}\\ C:\\R\\{P}\\", L"run", L"markers -KM", L"delete C:\\T\\{P}\\"}));
  EXPECT_EQ(f.ranProgram, L"C:\\R\\{P}\\setup.exe");
  EXPECT_EQ(f.ranArguments, L"/clone_wait \"/W32:42:1024 -KM\"");
}

TEST(RunInstallFlow, OnlyTwoMeansTheRunFailed) {
  for (int runResult : {1, 3, -1, 0x7FFFFFFF}) {
    FakeInstall f;
    f.runResult = runResult;
    EXPECT_EQ(f.Run(L""), 0) << runResult;
  }
}

// The whole run as a deployment tool sees it: the install flow's steps behind the main routine,
// one failing step per row. The box comes only in an interactive run; after a payload or
// PORTS.dat that could not be written whole nothing is started and the folder is deleted.
struct FailureCase {
  const char* name;
  const wchar_t* args;
  void (*arrange)(FakeInstall&);
  bool windowCreated;
  std::int32_t exitCode;
  std::vector<LauncherError> boxes;
  Calls calls;  // the install flow's steps that ran, in order
};

const Calls kUpToRun = {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe", L"ports C:\\T\\{P}\\",
                        L"temp C:\\T\\{P}\\ C:\\R\\{P}\\", L"run"};

Calls Then(Calls first, const Calls& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

TEST(InstallRunFailures, EachFailingStepEndsWith1001) {
  const FailureCase cases[] = {
      {"success", L"-s1 -KM", [](FakeInstall&) {}, true, 7, {}, Then(kUpToRun, {L"markers -s1 -KM", L"delete C:\\T\\{P}\\"})},
      {"work folder unusable, interactive", L"", [](FakeInstall& f) { f.folderReady = false; }, true, 1001, {1001},
       {L"environment", L"prepare"}},
      {"payload not written whole, interactive", L"", [](FakeInstall& f) { f.payloadWritten = false; }, true, 1001,
       {1001}, {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"delete C:\\T\\{P}\\"}},
      {"payload not written whole, silent", L"-s1 -KM", [](FakeInstall& f) { f.payloadWritten = false; }, true, 1001,
       {}, {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"delete C:\\T\\{P}\\"}},
      {"payload not written whole, silent uninstall", L"-u1", [](FakeInstall& f) { f.payloadWritten = false; }, true,
       1001, {}, {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"delete C:\\T\\{P}\\"}},
      // The setup program missing after a whole payload keeps the folder for inspection.
      {"setup missing", L"-s1", [](FakeInstall& f) { f.setupExists = false; }, true, 1001, {},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe"}},
      {"setup path does not fit", L"", [](FakeInstall& f) { f.pathFits = false; }, true, 1001, {1001},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm"}},
      // A work folder whose path cannot be confirmed to lead to the held folder: nothing runs.
      {"work folder path not confirmed, silent", L"-s1", [](FakeInstall& f) { f.confirmed = false; }, true, 1001, {},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"delete C:\\T\\{P}\\"}},
      // The children's environment cannot be read: nothing is made or started.
      {"children's environment not read, silent", L"-s1 -KM", [](FakeInstall& f) { f.environmentRead = false; }, true,
       1001, {}, {L"environment"}},
      // The run's temporary folder (or the block naming it) cannot be made: the folder goes.
      {"run temporary folder not made, interactive", L"-KM", [](FakeInstall& f) { f.tempFolderMade = false; }, true,
       1001, {1001},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe", L"ports C:\\T\\{P}\\",
        L"temp C:\\T\\{P}\\ C:\\R\\{P}\\", L"delete C:\\T\\{P}\\"}},
      {"PORTS.dat not written whole, interactive", L"-KM", [](FakeInstall& f) { f.portsWritten = false; }, true, 1001,
       {1001},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe", L"ports C:\\T\\{P}\\",
        L"delete C:\\T\\{P}\\"}},
      {"PORTS.dat not written whole, silent", L"-s1", [](FakeInstall& f) { f.portsWritten = false; }, true, 1001, {},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe", L"ports C:\\T\\{P}\\",
        L"delete C:\\T\\{P}\\"}},
      // An allocation failed on the way (and was served from the reserve): nothing starts and
      // the folder goes; no markers, as no setup was tried.
      // Short before the work folder is made: nothing is made at all.
      {"memory ran short at the start, silent", L"-s1 -KM", [](FakeInstall& f) { f.memoryShortFromCheck = 1; }, true,
       1001, {}, {}},
      {"memory ran short on the way, silent", L"-s1 -KM", [](FakeInstall& f) { f.memoryShortFromCheck = 2; }, true,
       1001, {},
       {L"environment", L"prepare", L"payload C:\\T\\{P}\\", L"confirm", L"exists C:\\R\\{P}\\setup.exe", L"ports C:\\T\\{P}\\",
        L"temp C:\\T\\{P}\\ C:\\R\\{P}\\", L"delete C:\\T\\{P}\\"}},
      // A setup that could not start, or crashed without reporting a code: the markers are
      // still written and the folder deleted.
      {"setup did not run, interactive", L"-KM", [](FakeInstall& f) { f.runResult = 2; }, true, 1001, {1001},
       Then(kUpToRun, {L"markers -KM", L"delete C:\\T\\{P}\\"})},
      {"setup did not run, silent", L"-s1", [](FakeInstall& f) { f.runResult = 2; }, true, 1001, {},
       Then(kUpToRun, {L"markers -s1", L"delete C:\\T\\{P}\\"})},
      // Without the control window nothing could report back: no flow runs.
      {"no control window, interactive", L"", [](FakeInstall&) {}, false, 1001, {1001}, {}},
      {"no control window, silent", L"-s1", [](FakeInstall&) {}, false, 1001, {}, {}},
  };
  // What the main routine's steps saw, for the plain functions below.
  static struct {
    const FailureCase* c;
    FakeInstall* install;
    std::vector<LauncherError> boxes;
    bool loopRan;
    bool windowDestroyed;
  } run;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeInstall install;
    c.arrange(install);
    run = {&c, &install, {}, false, false};
    LauncherSteps s;
    s.initCommonControls = [] {};
    s.resetControlExitCode = [] {};
    s.userLanguage = [] { return std::uint16_t{0x0409}; };
    s.checkDriverModeConflict = [](DriverMode) { return LauncherError{0}; };
    s.checkOsSupported = [] { return 1; };
    s.createControlWindow = [] { return run.c->windowCreated; };
    s.controlWindowHandleBits = [] { return std::int32_t{42}; };
    s.isAnotherInstanceRunning = [] { return 0; };
    s.isUserAdministrator = [] { return 1; };
    s.runInstallFlow = [](const std::wstring& args, const LauncherState& state) {
      return RunInstallFlow(args, state.SetupOptions, state.WindowHandshake, run.install->Steps());
    };
    s.runCleanupFlow = [] { return LauncherError{0}; };
    s.discardEndMessages = [] {};
    s.showErrorBox = [](LauncherError code) { run.boxes.push_back(code); };
    s.destroyControlWindow = [] { run.windowDestroyed = true; };
    s.endMessageLoopAfterQueued = [] {};
    s.runMessageLoop = [] {
      run.loopRan = true;
      return std::int32_t{7};
    };
    LauncherState state;

    EXPECT_EQ(RunLauncher(c.args, s, state), c.exitCode);
    EXPECT_EQ(run.boxes, c.boxes);
    EXPECT_EQ(install.calls, c.calls);
    EXPECT_EQ(run.loopRan, c.exitCode != 1001) << "the final loop runs only after a successful flow";
    EXPECT_EQ(run.windowDestroyed, c.windowCreated && c.exitCode == 1001);
  }
}

}  // namespace
