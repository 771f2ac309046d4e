// A one-shot task of the Task Scheduler (2.0, since Vista) that runs a program as SYSTEM, as a
// deployment agent runs the launcher, and its removal.
#pragma once
#include <windows.h>

#include <string>

struct TaskStep {
  bool done = false;
  std::string failedStep;  // the call that failed, for the report
  HRESULT error = S_OK;
};

// Registers the task `name` in the root folder (no trigger; the SYSTEM account as a service account, which
// always runs with its whole token), then
// starts it once. `done` only when both succeeded. COM must be initialised on this thread.
TaskStep RegisterAndStartSystemTask(const std::wstring& name, const std::wstring& program, const std::wstring& arguments,
                                    const std::wstring& workingFolder);

// Deletes the task; `done` when it is gone (also when it was never there).
TaskStep DeleteTask(const std::wstring& name);
