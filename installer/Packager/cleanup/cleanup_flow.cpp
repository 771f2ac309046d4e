// The cleanup flow (-u3): payload, library entry, emulator setup, product folders.
#include "cleanup/cleanup_flow.h"

#include <cstddef>

#include "payload/fixed_path.h"
#include "payload/payload_table.h"
#include "setup/setup_run_outcome.h"

namespace {

// Rows of CleanupPayload.
constexpr std::size_t kEmulatorSetup32Row = 0;
constexpr std::size_t kEmulatorSetup64Row = 1;
constexpr std::size_t kCleanupLibraryRow = 2;

// WorkFolder + name in a MAX_PATH buffer. A path that does not fit, or a missing name (which
// would name the work folder itself), names no file: the caller counts it as missing.
bool FormPayloadPath(const std::wstring& workFolder, const std::wstring& name, std::wstring& path) {
  FixedPath<kMaxPath> formed;
  if (name.empty() || !formed.Assign(workFolder.c_str()) || !formed.Append(name.c_str())) return false;
  path = formed.c_str();
  return true;
}

// Loads the library, calls its entry once if it has one, and unloads it again, so it is gone
// before the setup starts. A library that does not load or lacks the entry changes nothing.
void CallCleanupEntry(const CleanupFlowSteps& steps, const std::wstring& libraryPath) {
  const CleanupLibraryHandle library = steps.loadLibrary(libraryPath);
  if (library == nullptr) return;
  const CleanupEntry entry = steps.findEntry(library, kCleanupEntryName);
  if (entry != nullptr) entry();
  steps.freeLibrary(library);
}

// Everything up to the deletion of the work folder; returns 0 or 1001.
LauncherError RunPayloadSteps(const CleanupFlowSteps& steps) {
  // A run that has already lost an allocation makes nothing it might not be able to remove.
  if (steps.memoryRanShort()) return launcher_error::InstallFailed;
  // Read once, before anything is made: the setup is never started with the user's environment.
  if (!steps.prepareChildEnvironment()) return launcher_error::InstallFailed;
  std::wstring workFolder;
  // No work folder is like no files in it.
  if (!steps.prepareWorkFolder(workFolder)) return launcher_error::InstallFailed;

  // A file that is missing or cut short is never loaded or run; what was written goes again.
  std::wstring names[kCleanupPayloadCount];
  for (std::size_t row = 0; row < kCleanupPayloadCount; ++row) {
    names[row] = steps.loadString(CleanupPayload[row].nameStringId);
    if (names[row].empty() || !steps.extractResourceToFile(CleanupPayload[row].resourceId, names[row], workFolder)) {
      steps.deleteFolderTree(workFolder);
      return launcher_error::InstallFailed;
    }
  }

  // The library loads and the setup runs from the folder the payload went into, or not at all.
  std::wstring confirmedFolder;
  if (!steps.confirmWorkFolder(workFolder, confirmedFolder) || !steps.makeRunTempFolder(workFolder, confirmedFolder)) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }

  std::wstring libraryPath;
  const bool libraryNamed = FormPayloadPath(confirmedFolder, names[kCleanupLibraryRow], libraryPath);
  std::wstring setupPath;
  const std::size_t setupRow = steps.isWindows64Bit() ? kEmulatorSetup64Row : kEmulatorSetup32Row;
  const bool setupNamed = FormPayloadPath(confirmedFolder, names[setupRow], setupPath);

  // A missing setup still lets the library be tested; either one missing leaves the work
  // folder on disk.
  LauncherError result = launcher_error::Success;
  if (!setupNamed || !steps.pathExists(setupPath)) result = launcher_error::InstallFailed;
  if (!libraryNamed || !steps.pathExists(libraryPath)) return launcher_error::InstallFailed;
  if (result != launcher_error::Success) return result;
  // A run that has already lost an allocation loads and starts nothing.
  if (steps.memoryRanShort()) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }

  CallCleanupEntry(steps, libraryPath);
  if (steps.runSetupAndWait(setupPath, kEmulatorSetupArguments) == kSetupRunFailed) result = launcher_error::InstallFailed;
  steps.deleteFolderTree(workFolder);
  return result;
}

// An empty base has no folder below it: "\VANTREL" alone would be a folder at the root of the
// current drive.
void OfferProductFolder(const CleanupFlowSteps& steps, const std::wstring& base, const wchar_t* name) {
  if (base.empty()) return;
  steps.removeFolderIfEmpty(base + name);
}

}  // namespace

LauncherError RunCleanupSteps(const CleanupFlowSteps& steps) {
  const LauncherError result = RunPayloadSteps(steps);

  const std::wstring programFiles = steps.programFilesFolder();
  OfferProductFolder(steps, programFiles, kProductFolderName);
  const std::wstring commonPrograms = steps.commonProgramsFolder();
  OfferProductFolder(steps, commonPrograms, kProductFolderName);
  OfferProductFolder(steps, commonPrograms, kStartMenuFolderName);
  return result;
}
