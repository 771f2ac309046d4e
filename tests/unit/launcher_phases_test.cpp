// Tests of the run's phases over a fake platform: steps run and boxes shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher_phases.h"

namespace {

// Fake platform: records which steps ran and which boxes were shown.
struct FakePlatform {
  // 0 lets the run go on; another value becomes the exit code and the code in the box. The
  // defaults of these fields together describe a run that succeeds.
  LauncherError conflict = 0;
  int osSupported = 1;
  bool windowCreated = true;
  // Only 1 means another instance; a row below sets 2 and the run still reaches the loop.
  int anotherInstance = 0;
  int administrator = 1;
  LauncherError flowResult = 0;
  // Handed back by the fake message loop, and so the exit code of a successful run.
  std::int32_t controlExitCode = 0;
  std::uint16_t language = 0x0409;

  // Steps in the order they ran. The language, window handle and error box steps add nothing here,
  // so a box never hides the last real step.
  std::vector<std::string> calls;
  std::vector<LauncherError> boxes;
  DriverMode requestedMode = DriverMode::UserMode;
  // Filled by the install flow only; a cleanup run leaves this and the setup options empty.
  std::wstring flowHandshake;
  std::wstring flowSetupOptions;

  // Links the two lists: boxes are kept apart from calls, so their place in the order would
  // otherwise be lost.
  std::string lastCallBeforeBox;

  // The steps are plain functions: they reach the fake of the running test through `current`.
  static FakePlatform* current;

  // The lambdas capture nothing, as plain functions require, so `current` has to be set before the
  // first step runs. It points at the fake whose run started last; two fakes in one test must run
  // one after the other.
  LauncherSteps Steps() {
    current = this;
    LauncherSteps s;
    s.initCommonControls = [] { current->calls.push_back("commonControls"); };
    s.resetControlExitCode = [] { current->calls.push_back("reset"); };
    s.userLanguage = [] { return current->language; };
    s.checkDriverModeConflict = [](DriverMode mode) {
      current->calls.push_back("conflict");
      current->requestedMode = mode;
      return current->conflict;
    };
    s.checkOsSupported = [] {
      current->calls.push_back("os");
      return current->osSupported;
    };
    s.createControlWindow = [] {
      current->calls.push_back("window");
      return current->windowCreated;
    };
    // Appears as the middle part of the handshake text "/W32:42:1024".
    s.controlWindowHandleBits = [] { return std::int32_t{42}; };
    s.isAnotherInstanceRunning = [] {
      current->calls.push_back("instance");
      return current->anotherInstance;
    };
    s.isUserAdministrator = [] {
      current->calls.push_back("admin");
      return current->administrator;
    };
    s.runInstallFlow = [](const std::wstring&, const LauncherState& state) {
      current->calls.push_back("install");
      // Copied during the call because the state is local to Run and is gone when the test
      // compares the values.
      current->flowHandshake = state.WindowHandshake;
      current->flowSetupOptions = state.SetupOptions;
      return current->flowResult;
    };
    s.runCleanupFlow = [] {
      current->calls.push_back("cleanup");
      return current->flowResult;
    };
    s.discardEndMessages = [] { current->calls.push_back("discard"); };
    s.showErrorBox = [](LauncherError code) {
      current->boxes.push_back(code);
      // back() needs at least one recorded call; the conflict test, the earliest step that leads
      // to a box here, records itself before it returns.
      current->lastCallBeforeBox = current->calls.back();
    };
    s.destroyControlWindow = [] { current->calls.push_back("destroy"); };
    s.endMessageLoopAfterQueued = [] { current->calls.push_back("end"); };
    s.runMessageLoop = [] {
      current->calls.push_back("loop");
      return current->controlExitCode;
    };
    return s;
  }

  std::int32_t Run(const std::wstring& args) {
    LauncherState state;
    return RunLauncher(args, Steps(), state);
  }
};

FakePlatform* FakePlatform::current = nullptr;

using Calls = std::vector<std::string>;
using Boxes = std::vector<LauncherError>;

TEST(RunLauncher, SuccessfulInstallEndsInTheMessageLoop) {
  FakePlatform p;
  // A value other than 0 shows that the exit code comes from the loop and is not a fixed success
  // value.
  p.controlExitCode = 3;
  EXPECT_EQ(p.Run(L""), 3);
  EXPECT_EQ(p.calls, (Calls{"commonControls", "reset", "conflict", "os", "window", "instance", "admin",
                            "install", "end", "loop"}));
  EXPECT_TRUE(p.boxes.empty());
  EXPECT_EQ(p.flowHandshake, L"/W32:42:1024");
  EXPECT_EQ(p.flowSetupOptions, L"/clone_wait");
}

TEST(RunLauncher, CleanupModeRunsTheCleanupFlow) {
  FakePlatform p;
  EXPECT_EQ(p.Run(L"-u3"), 0);
  // Only the tail is compared, since the cleanup flow takes the place of "install" there.
  EXPECT_EQ(Calls(p.calls.end() - 3, p.calls.end()), (Calls{"cleanup", "end", "loop"}));
}

// End messages the setup posted before a failure are dropped before the box opens, or they
// would close it at once; the final loop's end is queued only after a successful flow.
TEST(RunLauncher, FailedFlowDropsEndMessagesBeforeTheBox) {
  for (const wchar_t* args : {L"", L"-u3"}) {
    FakePlatform p;
    p.flowResult = 1001;
    EXPECT_EQ(p.Run(args), 1001);
    // Neither "end" nor "loop" may follow a failure: the control window is destroyed and the
    // flow's code is returned directly.
    EXPECT_EQ(Calls(p.calls.end() - 3, p.calls.end()),
              (Calls{std::wstring(args).empty() ? "install" : "cleanup", "discard", "destroy"}));
  }
  // Checked apart from the loop because the failed cleanup run shows no box, so only the
  // interactive run has an order of box and discard to test.
  FakePlatform interactive;
  interactive.flowResult = 1001;
  interactive.Run(L"");
  EXPECT_EQ(interactive.boxes, Boxes{1001});
  EXPECT_EQ(interactive.lastCallBeforeBox, "discard");
}

struct PhaseCase {
  const char* name;
  const wchar_t* args;
  // Sets up the row's fault on a new fake before the run; rows without a fault pass an empty
  // function.
  void (*arrange)(FakePlatform&);
  std::int32_t exitCode;
  Boxes boxes;
  // Shows where the run stopped, as any later recorded step would have taken its place.
  const char* lastCall;
};

// A driver mode conflict is boxed in all four modes, the other failures only in interactive mode.
// In a silent install a port fault gives 106 for one port used twice and 107 for a display port
// without a printer port. It replaces 101 and 104, but not 1001 for a missing window: that run
// ends before the ports count.
TEST(RunLauncher, FailuresAndTheirBoxes) {
  const PhaseCase cases[] = {
      {"conflict interactive", L"", [](FakePlatform& p) { p.conflict = 103; }, 103, {103}, "conflict"},
      {"conflict silent still boxed", L"-s1", [](FakePlatform& p) { p.conflict = 103; }, 103, {103}, "conflict"},
      {"conflict uninstall still boxed", L"-u1", [](FakePlatform& p) { p.conflict = 103; }, 103, {103}, "conflict"},
      {"conflict cleanup still boxed", L"-u3", [](FakePlatform& p) { p.conflict = 103; }, 103, {103}, "conflict"},
      {"old OS interactive", L"", [](FakePlatform& p) { p.osSupported = 0; }, 102, {102}, "os"},
      {"old OS silent", L"-s1", [](FakePlatform& p) { p.osSupported = 0; }, 102, {}, "os"},
      {"no window interactive", L"", [](FakePlatform& p) { p.windowCreated = false; }, 1001, {1001}, "window"},
      {"no window silent", L"-s1", [](FakePlatform& p) { p.windowCreated = false; }, 1001, {}, "window"},
      {"no window cleanup", L"-u3", [](FakePlatform& p) { p.windowCreated = false; }, 1001, {}, "window"},
      {"no window, would-be port conflict", L"-s1 -PQ:COM3 -WV:COM3",
       [](FakePlatform& p) { p.windowCreated = false; }, 1001, {}, "window"},
      {"second instance interactive", L"", [](FakePlatform& p) { p.anotherInstance = 1; }, 101, {101}, "instance"},
      {"second instance, not admin: admin test skipped", L"",
       [](FakePlatform& p) { p.anotherInstance = 1; p.administrator = 0; }, 101, {101}, "instance"},
      {"instance test other than 1 is no instance", L"", [](FakePlatform& p) { p.anotherInstance = 2; }, 0, {},
       "loop"},
      {"second instance silent", L"-s1", [](FakePlatform& p) { p.anotherInstance = 1; }, 101, {}, "instance"},
      {"second instance, port conflict replaces", L"-s1 -PQ:COM3 -WV:COM3",
       [](FakePlatform& p) { p.anotherInstance = 1; }, 106, {}, "instance"},
      {"not admin interactive", L"", [](FakePlatform& p) { p.administrator = 0; }, 104, {104}, "admin"},
      {"not admin, display without printer replaces", L"-s1 -WV:COM2",
       [](FakePlatform& p) { p.administrator = 0; }, 107, {}, "admin"},
      {"same port silent", L"-s1 -PQ:COM3 -WV:COM3", [](FakePlatform&) {}, 106, {}, "admin"},
      {"display without printer silent", L"-s1 -WV:COM3", [](FakePlatform&) {}, 107, {}, "admin"},
      {"ports ignored interactive", L"-PQ:COM3 -WV:COM3", [](FakePlatform&) {}, 0, {}, "loop"},
      {"ports ignored uninstall", L"-u1 -PQ:COM3 -WV:COM3", [](FakePlatform&) {}, 0, {}, "loop"},
      {"flow failed interactive", L"", [](FakePlatform& p) { p.flowResult = 1001; }, 1001, {1001}, "destroy"},
      {"flow failed silent", L"-s1", [](FakePlatform& p) { p.flowResult = 1001; }, 1001, {}, "destroy"},
      {"cleanup failed", L"-u3", [](FakePlatform& p) { p.flowResult = 1001; }, 1001, {}, "destroy"},
  };
  for (const PhaseCase& c : cases) {
    // A new fake per row keeps faults, calls and boxes of one row out of the next.
    FakePlatform p;
    c.arrange(p);
    EXPECT_EQ(p.Run(c.args), c.exitCode) << c.name;
    EXPECT_EQ(p.boxes, c.boxes) << c.name;
    EXPECT_EQ(p.calls.back(), c.lastCall) << c.name;
  }
}

TEST(RunLauncher, KernelModeRequestReachesTheConflictTest) {
  FakePlatform p;
  p.Run(L"-s1 -km");
  EXPECT_EQ(p.requestedMode, DriverMode::KernelMode);
  FakePlatform q;
  // Mixed case is not the option, so this is an ordinary interactive run in user mode.
  q.Run(L"-Km");
  EXPECT_EQ(q.requestedMode, DriverMode::UserMode);
}

TEST(RunLauncher, SilentModesHandTheLanguageOptionsToTheFlow) {
  FakePlatform p;
  // Differs from the fake's default 0x0409, so the expected text can only come from the language
  // step.
  p.language = 0x0411;
  p.Run(L"-s1");
  EXPECT_EQ(p.flowSetupOptions, L"/clone_wait /hide_progress -l0x0411");
}

}  // namespace
