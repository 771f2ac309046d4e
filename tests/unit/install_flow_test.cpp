#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install_flow.h"

namespace {

struct FakeInstall {
  bool folderReady = true;
  bool pathFits = true;
  bool setupExists = true;
  int runResult = 0;
  std::vector<std::wstring> calls;
  std::wstring ranProgram;
  std::wstring ranArguments;

  InstallFlowSteps Steps() {
    InstallFlowSteps s;
    s.prepareWorkFolder = [this](std::wstring& folder) {
      calls.push_back(L"prepare");
      folder = L"C:\\T\\{P}\\";
      return folderReady;
    };
    s.writeInstallPayload = [this](const std::wstring& folder) { calls.push_back(L"payload " + folder); };
    s.buildSetupProgramPath = [this](const std::wstring& folder, std::wstring& path) {
      path = folder + L"setup.exe";
      return pathFits;
    };
    s.pathExists = [this](const std::wstring& path) {
      calls.push_back(L"exists " + path);
      return setupExists;
    };
    s.writePortsFile = [this](const std::wstring& folder) { calls.push_back(L"ports " + folder); };
    s.runSetupAndWait = [this](const std::wstring& program, const std::wstring& arguments) {
      calls.push_back(L"run");
      ranProgram = program;
      ranArguments = arguments;
      return runResult;
    };
    s.writeDriverModeMarkers = [this](const std::wstring& args) { calls.push_back(L"markers " + args); };
    s.deleteFolderTree = [this](const std::wstring& folder) { calls.push_back(L"delete " + folder); };
    return s;
  }

  LauncherError Run(const std::wstring& args) {
    return RunInstallFlow(args, L"/clone_wait", L"/W32:42:1024", Steps());
  }
};

using Calls = std::vector<std::wstring>;

TEST(RunInstallFlow, RunsEveryStepInOrder) {
  FakeInstall f;
  EXPECT_EQ(f.Run(L"-KM"), 0);
  EXPECT_EQ(f.calls, (Calls{L"prepare", L"payload C:\\T\\{P}\\", L"exists C:\\T\\{P}\\setup.exe",
                            L"ports C:\\T\\{P}\\", L"run", L"markers -KM", L"delete C:\\T\\{P}\\"}));
  EXPECT_EQ(f.ranProgram, L"C:\\T\\{P}\\setup.exe");
  EXPECT_EQ(f.ranArguments, L"/clone_wait \"/W32:42:1024 -KM\"");
}

TEST(RunInstallFlow, MissingSetupLeavesTheFolderAndRunsNothingElse) {
  FakeInstall f;
  f.setupExists = false;
  EXPECT_EQ(f.Run(L"-KM"), 1001);
  EXPECT_EQ(f.calls, (Calls{L"prepare", L"payload C:\\T\\{P}\\", L"exists C:\\T\\{P}\\setup.exe"}));
}

TEST(RunInstallFlow, SetupPathThatDoesNotFitCountsAsMissing) {
  FakeInstall f;
  f.pathFits = false;
  EXPECT_EQ(f.Run(L""), 1001);
  EXPECT_EQ(f.calls, (Calls{L"prepare", L"payload C:\\T\\{P}\\"}));
}

TEST(RunInstallFlow, SetupThatCannotStartStillWritesMarkersAndDeletes) {
  FakeInstall f;
  f.runResult = 2;
  EXPECT_EQ(f.Run(L"-KM"), 1001);
  EXPECT_EQ(f.calls.back(), L"delete C:\\T\\{P}\\");
  EXPECT_EQ(f.calls[f.calls.size() - 2], L"markers -KM");
}

TEST(RunInstallFlow, OnlyTwoMeansTheRunFailed) {
  for (int runResult : {1, 3, -1, 0x7FFFFFFF}) {
    FakeInstall f;
    f.runResult = runResult;
    EXPECT_EQ(f.Run(L""), 0) << runResult;
  }
}

TEST(RunInstallFlow, UnusableWorkFolderEndsWith1001) {
  FakeInstall f;
  f.folderReady = false;
  EXPECT_EQ(f.Run(L""), 1001);
  EXPECT_EQ(f.calls, (Calls{L"prepare"}));
}

}  // namespace
