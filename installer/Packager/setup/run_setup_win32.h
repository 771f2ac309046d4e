// Starting a setup program and waiting for it.
#pragma once
#include <windows.h>

#include <string>

// Starts `program` (full path, also given as lpApplicationName) with the quoted path as the
// first token followed by `arguments`, in the program's folder, with the run's child environment
// (ChildEnvironmentBlock; without one nothing starts: kSetupRunFailed), and returns only after it has
// ended. While waiting it serves messages sent to this thread but leaves posted ones queued.
// Returns kSetupRunFailed (setup_run_outcome.h) when the program cannot be started, or when it
// crashed (an exception status) without having reported an exit code to the control window;
// else 0. Right before the start it refuses (kSetupRunFailed, nothing started) when memory has
// run short in this run, or when the program's path or its folder is not in its normal form
// (IsNormalFormPath). What follows the run (ending the final message loop) is the caller's to
// decide.
int RunSetupAndWait(const std::wstring& program, const std::wstring& arguments);
