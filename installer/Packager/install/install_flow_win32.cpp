// The install flow's real steps; each marks the benchmark phase it ends (no-ops unless the build
// enables phase timing).
#include "install/install_flow_win32.h"

#include <windows.h>

#include "environment/child_environment_win32.h"
#include "payload/install_payload_win32.h"
#include "work_folder/work_folder_win32.h"
#include "support/phase_timing_win32.h"
#include "ports/ports_file_win32.h"
#include "support/runtime_failures_win32.h"
#include "setup/driver_mode_markers_win32.h"
#include "setup/run_setup_win32.h"

namespace {

// The mark comes before the work, so "checks" ends here and the time spent preparing the folder
// counts towards "extraction".
bool PrepareTimed(std::wstring& workFolder) {
  MarkPhase("checks");
  return PrepareWorkFolder(workFolder);
}

// The flow only needs success or failure, so the Windows error code is dropped here.
bool WritePayload(const std::wstring& workFolder) { return WriteInstallPayload(workFolder) == ERROR_SUCCESS; }

// Marking "extraction" on entry closes the phase that began with the work folder. "ports" is
// marked even when the write fails, so the deletion that follows is timed separately.
bool WritePortsTimed(const std::wstring& workFolder) {
  MarkPhase("extraction");
  const bool written = WritePortsFile(HeldWorkFolder(workFolder), workFolder);
  MarkPhase("ports");
  return written;
}

// The run's temporary folder is made after the "ports" mark, so its time falls under "setup" too.
int RunSetupTimed(const std::wstring& program, const std::wstring& arguments) {
  const int result = RunSetupAndWait(program, arguments);
  MarkPhase("setup");
  return result;
}

void WriteMarkersTimed(const std::wstring& args) {
  WriteDriverModeMarkers(args);
  MarkPhase("markers");
}

// Early failures also come through here: after a failed payload, "deletion" directly follows
// "checks".
void DeleteTimed(const std::wstring& folder) {
  DeleteWorkFolder(folder);
  MarkPhase("deletion");
}

}  // namespace

// Filled by position, so the order must match InstallFlowSteps. WritePayload, PathExists and
// WritePortsTimed share one signature; swapping them would still compile.
const InstallFlowSteps kRealInstallFlowSteps = {
    PrepareChildEnvironment,
    PrepareTimed,
    WritePayload,
    ConfirmWorkFolderPath,
    MakeRunTempFolder,
    BuildSetupProgramPath,
    PathExists,
    WritePortsTimed,
    RunSetupTimed,
    WriteMarkersTimed,
    DeleteTimed,
    MemoryRanShort,
};
