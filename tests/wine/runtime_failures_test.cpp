// The launcher's handlers for failures of the C++ runtime. Each failure is set off in a child
// run of this test program, chosen by the environment, before any test runs: the process must
// end at once with 1001, not with the runtime's own abort (exit code 3, and a box in a GUI
// program).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "launcher_process.h"
#include "support/runtime_failures_win32.h"

namespace {

constexpr wchar_t kFailureVariable[] = L"LAUNCHER_TEST_RUNTIME_FAILURE";

// In a child run: installs the handlers as the launcher's entry point does and sets off the
// failure asked for. Exceptions thrown here, before main, reach no handler, as in the launcher.
void SetOffRuntimeFailureInChild() {
  wchar_t kind[32] = {};
  if (GetEnvironmentVariableW(kFailureVariable, kind, 32) == 0) return;
  InstallRuntimeFailureHandlers();
  const std::wstring which = kind;
  if (which == L"terminate") std::terminate();
  if (which == L"abort") std::abort();
  if (which == L"length") {
    std::wstring text;
    text.reserve(text.max_size() + 1);  // beyond what a string can hold: the runtime throws
  }
  if (which == L"memory") {
    // More than any process gets: the reserve is given back, the second try fails as well.
    void* volatile block = ::operator new(static_cast<std::size_t>(-1) / 2);
    static_cast<void>(block);
  }
  if (which == L"call") {
    std::function<void()> empty;
    empty();  // the runtime throws bad_function_call
  }
  ExitProcess(2);  // the failure did not end the process
}

const bool kChildRun = (SetOffRuntimeFailureInChild(), false);

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(RuntimeFailures, EndTheProcessWith1001) {
  for (const wchar_t* kind : {L"terminate", L"abort", L"length", L"memory", L"call"}) {
    SCOPED_TRACE(Utf8(kind));
    ProcessOptions options;
    options.program = OwnPath();
    options.environment = {{kFailureVariable, kind}};
    options.timeoutMs = 30000;
    const ProcessOutcome outcome = RunProcess(options);
    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1001u);
    EXPECT_TRUE(outcome.boxes.empty());
  }
}

}  // namespace
