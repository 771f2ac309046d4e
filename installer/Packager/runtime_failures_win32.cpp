// How the launcher ends when the C++ runtime fails (a string grown past its maximum, memory
// exhausted). Nothing in the launcher catches an exception, so such a failure reaches
// std::terminate, whose default ends in abort: that writes to a standard error stream a GUI
// program does not have and may show a box, which would hang a silent run until someone presses
// OK. Both ends are redirected through the standard hooks, so the process ends at once with the
// failure code a deployment tool can read.
#include "runtime_failures_win32.h"

#include <windows.h>

#include <csignal>
#include <exception>
#include <new>

#include "launcher_error.h"

namespace {

[[noreturn]] void EndOnRuntimeFailure() { ExitProcess(static_cast<UINT>(launcher_error::InstallFailed)); }

extern "C" void EndOnAbortSignal(int) { EndOnRuntimeFailure(); }

}  // namespace

void InstallRuntimeFailureHandlers() {
  // Memory exhausted ends the run at the failing allocation: no exception travels through code
  // built without unwind tables, where it could escape with the runtime's own exception code
  // or end in a half-done state.
  std::set_new_handler(EndOnRuntimeFailure);
  std::set_terminate(EndOnRuntimeFailure);
  // abort() raises SIGABRT before it reports anything, so a handler that never returns ends the
  // run before any box.
  std::signal(SIGABRT, EndOnAbortSignal);
}
