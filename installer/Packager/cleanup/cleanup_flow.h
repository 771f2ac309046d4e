// The cleanup flow (-u3) over a table of platform steps.
#pragma once
#include <cstdint>
#include <string>

#include "launcher_error.h"

// The cleanup library as loaded; null when it did not load.
using CleanupLibraryHandle = void*;

// The library's uninstall entry, taken as a function without arguments returning int: without
// arguments, a call through either usual calling convention leaves the stack as it found it.
using CleanupEntry = int (*)();

// The platform side of the cleanup flow: plain functions, the real ones in
// cleanup_flow_win32.cpp, fakes in the tests.
struct CleanupFlowSteps {
  // Reads what the emulator setup's environment is built from; false when it cannot be had.
  bool (*prepareChildEnvironment)();
  // Forms WorkFolder (ends with a backslash) and creates it; false when it cannot be had.
  bool (*prepareWorkFolder)(std::wstring& workFolder);
  // The string-table text; empty when there is none.
  std::wstring (*loadString)(std::uint16_t stringId);
  // Writes the raw-data resource to workFolder + fileName; false when the file could not be
  // written whole.
  bool (*extractResourceToFile)(std::uint16_t resourceId, const std::wstring& fileName,
                                const std::wstring& workFolder);
  // The path that reaches the held work folder now, confirmed to lead to it (ends with a
  // backslash); false when none can be confirmed. The library and the setup are named by it.
  bool (*confirmWorkFolder)(const std::wstring& workFolder, std::wstring& confirmedFolder);
  // Makes the run's temporary folder in the held work folder and the emulator setup's
  // environment naming it below `confirmedFolder`; false when either cannot be had.
  bool (*makeRunTempFolder)(const std::wstring& workFolder, const std::wstring& confirmedFolder);
  bool (*isWindows64Bit)();
  bool (*pathExists)(const std::wstring& path);
  CleanupLibraryHandle (*loadLibrary)(const std::wstring& path);
  // Null when the library lacks the entry.
  CleanupEntry (*findEntry)(CleanupLibraryHandle library, const char* name);
  void (*freeLibrary)(CleanupLibraryHandle library);
  // kSetupRunFailed when the program could not be started or crashed without reporting a code;
  // returns only after the program has ended.
  int (*runSetupAndWait)(const std::wstring& program, const std::wstring& arguments);
  void (*deleteFolderTree)(const std::wstring& folder);
  // Base folders without a trailing backslash; empty when there is none to look at.
  std::wstring (*programFilesFolder)();
  std::wstring (*commonProgramsFolder)();
  void (*removeFolderIfEmpty)(const std::wstring& folder);
  // True once an allocation failed in this run (and was served from a reserve).
  bool (*memoryRanShort)();
};

constexpr char kCleanupEntryName[] = "RCVCLN_UninstPQCOMUSB";
constexpr wchar_t kEmulatorSetupArguments[] = L"/9";
// Appended to the base folders; each begins with a backslash.
constexpr wchar_t kProductFolderName[] = L"\\VANTREL";
constexpr wchar_t kStartMenuFolderName[] = L"\\VANTREL PQ Virtual Port Driver";

// Writes the cleanup payload, calls the library's uninstall entry, runs the port-emulator setup
// for the machine's word size with "/9", deletes the work folder, and offers the product's
// folders for removal when empty (on every path). An environment for the setup that cannot be
// read makes nothing. A payload or run temporary folder that could not be written whole, or
// memory that ran short before the library loads, has the work folder deleted again and nothing
// loaded or started. Returns 0 or 1001; never shows anything.
LauncherError RunCleanupSteps(const CleanupFlowSteps& steps);
