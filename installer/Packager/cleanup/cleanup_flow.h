#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "launcher_error.h"

// The cleanup library as loaded; null when it did not load.
using CleanupLibraryHandle = void*;

// The platform side of the cleanup flow; the Win32 build fills it with the real calls.
struct CleanupFlowSteps {
  // Forms WorkFolder (ends with a backslash) and creates it; false when it cannot be had.
  std::function<bool(std::wstring& workFolder)> prepareWorkFolder;
  // The string-table text; empty when there is none.
  std::function<std::wstring(std::uint16_t stringId)> loadString;
  // Writes the raw-data resource to workFolder + fileName; false when the file could not be
  // written whole.
  std::function<bool(std::uint16_t resourceId, const std::wstring& fileName, const std::wstring& workFolder)>
      extractResourceToFile;
  std::function<bool()> isWindows64Bit;
  std::function<bool(const std::wstring& path)> pathExists;
  std::function<CleanupLibraryHandle(const std::wstring& path)> loadLibrary;
  // The exported entry as something to call; empty when the library lacks it.
  std::function<std::function<int()>(CleanupLibraryHandle library, const char* name)> findEntry;
  std::function<void(CleanupLibraryHandle library)> freeLibrary;
  // 2 when the program could not be started or crashed without reporting a code; returns only
  // after the program has ended.
  std::function<int(const std::wstring& program, const std::wstring& arguments)> runSetupAndWait;
  std::function<void(const std::wstring& folder)> deleteFolderTree;
  // Base folders without a trailing backslash; empty when there is none to look at.
  std::function<std::wstring()> programFilesFolder;
  std::function<std::wstring()> commonProgramsFolder;
  std::function<void(const std::wstring& folder)> removeFolderIfEmpty;
};

constexpr char kCleanupEntryName[] = "RCVCLN_UninstPQCOMUSB";
constexpr wchar_t kEmulatorSetupArguments[] = L"/9";
// Appended to the base folders; each begins with a backslash.
constexpr wchar_t kProductFolderName[] = L"\\VANTREL";
constexpr wchar_t kStartMenuFolderName[] = L"\\VANTREL PQ Virtual Port Driver";

// Writes the cleanup payload, calls the library's uninstall entry, runs the port-emulator setup
// for the machine's word size with "/9", deletes the work folder, and offers the product's
// folders for removal when empty (on every path). A payload that could not be written whole is
// deleted again before any library loads or program starts. Returns 0 or 1001; never shows
// anything.
LauncherError RunCleanupSteps(const CleanupFlowSteps& steps);
