// How the launcher ends when the C++ runtime fails (a string grown past its maximum, memory
// exhausted). Nothing in the launcher catches an exception, so such a failure reaches
// std::terminate, whose default ends in abort: that writes to a standard error stream a GUI
// program does not have and may show a box, which would hang a silent run until someone presses
// OK. Both ends are redirected through the standard hooks, so the process ends at once with the
// failure code a deployment tool can read.
#include "support/runtime_failures_win32.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>

#include "launcher_error.h"

namespace {

// Held from the start and given back at the first failed allocation, so the run can end in
// order: the allocation is tried again, the step in progress finishes and closes what it holds,
// the flow starts nothing more and removes the work folder (the removal allocates too). A
// second failure ends the run where it happens.
constexpr std::size_t kMemoryReserveBytes = 256 * 1024;
void* memoryReserve = nullptr;
bool memoryRanShort = false;

[[noreturn]] void EndOnRuntimeFailure() { ExitProcess(static_cast<UINT>(launcher_error::InstallFailed)); }

extern "C" void EndOnAbortSignal(int) { EndOnRuntimeFailure(); }

// The new handler: operator new calls it after a failed allocation and, when it returns, tries
// the allocation again.
void GiveBackMemoryReserve() {
  if (memoryReserve == nullptr) EndOnRuntimeFailure();
  std::free(memoryReserve);
  memoryReserve = nullptr;
  memoryRanShort = true;
}

}  // namespace

void InstallRuntimeFailureHandlers() {
  // No exception travels through code built without unwind tables, where it could escape with
  // the runtime's own exception code or end in a half-done state.
  std::set_new_handler(GiveBackMemoryReserve);
  std::set_terminate(EndOnRuntimeFailure);
  // abort() raises SIGABRT before it reports anything, so a handler that never returns ends the
  // run before any box.
  std::signal(SIGABRT, EndOnAbortSignal);
  // Without the reserve nothing could be ended in order: better not to begin. Nothing has been
  // written yet.
  memoryReserve = std::malloc(kMemoryReserveBytes);
  if (memoryReserve == nullptr) EndOnRuntimeFailure();
}

bool MemoryRanShort() { return memoryRanShort; }
