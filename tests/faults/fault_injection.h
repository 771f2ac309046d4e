// Starting a program with the fault plan library loaded before its own code runs.
#pragma once
#include <windows.h>

#include <string>

#include "launcher_process.h"

// Starts `program` with `commandLine` (the environment is the runner's own), stops it at its
// entry point, loads `library` into it and lets it go. False, with `why`, when any step fails;
// the process is then ended.
bool StartWithLibrary(const std::wstring& program, const std::wstring& commandLine, const std::wstring& library,
                      RunningProcess& running, std::string& why);
