// Starting a setup program and waiting for it while serving sent messages.
#include "setup/run_setup_win32.h"

#include "environment/child_environment_win32.h"
#include "window/control_window_win32.h"
#include "work_folder/normal_form_path.h"
#include "support/runtime_failures_win32.h"
#include "scoped_handles_win32.h"
#include "setup/setup_run_outcome.h"

namespace {

// Waits for the process while serving messages sent to this thread, so a program that sends
// to the control window or broadcasts to all top-level windows is never blocked by us. Posted
// messages stay queued for the final message loop, in their order.
void WaitServingSentMessages(HANDLE process) {
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjectsEx(1, &process, INFINITE, QS_SENDMESSAGE, 0);
    if (wait == WAIT_OBJECT_0) return;
    if (wait == WAIT_OBJECT_0 + 1) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      continue;
    }
    WaitForSingleObject(process, INFINITE);
    return;
  }
}

}  // namespace

int RunSetupAndWait(const std::wstring& program, const std::wstring& arguments) {
  // The program is named separately, so nothing on the command line can change what runs; the
  // quoted path is still its first token, as programs expect.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  const std::size_t slash = program.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
  // Never the environment this process inherited: an elevated child would take the user's TEMP,
  // PATH or ComSpec from it.
  std::wstring environment = ChildEnvironmentBlock();
  // Checked again right before the start, without asking the system anything more: memory that
  // ran short since, no child environment, or a program or folder path the system would read
  // otherwise than it was written (the folder was confirmed by ConfirmWorkFolderPath), starts
  // nothing.
  if (MemoryRanShort() || environment.empty() || !IsNormalFormPath(program) || !IsNormalFormPath(folder + L"\\")) {
    return kSetupRunFailed;
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      &environment[0],
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return kSetupRunFailed;
  }
  ScopedKernelHandle processHandle(process.hProcess);
  ScopedKernelHandle threadHandle(process.hThread);
  WaitServingSentMessages(processHandle.get());
  DWORD exitStatus = 0;
  if (!GetExitCodeProcess(processHandle.get(), &exitStatus)) exitStatus = 0;
  return JudgeEndedRun(exitStatus, ExitCodeReported());
}
