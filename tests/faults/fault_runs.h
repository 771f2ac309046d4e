// One whole launcher run under a fault plan, in a fixture the run's outcome is read from.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "launcher_process.h"

namespace faults {

enum class FlowKind { Install, Cleanup };

struct Flow {
  const char* name;
  FlowKind kind;
  const wchar_t* args;
};

// The two flows the sweep covers: a silent kernel-mode install with a port fixture, and -u3.
extern const Flow kFlows[2];

// What the runs are given: from the environment the runner is started in.
struct Setting {
  std::wstring launcher;  // LAUNCHER_EXE, or --launcher
  std::wstring payload;   // LAUNCHER_PAYLOAD_DIR
  std::wstring scratch;   // LAUNCHER_SCRATCH_DIR
  std::wstring library;   // FAULT_PLAN_DLL
};

// The plan of one run: fault the `occurrence`-th call of `function` from `site` (the
// counting run's position) with `error`; no function: count only.
struct Plan {
  std::string function;
  std::string site;
  int occurrence = 0;
  std::string error;
};

struct Call {
  long n = 0;
  std::string function;
  std::string site;  // offset into the launcher's image, hex, or "outside"
  std::string via;   // an allocation's callers (of operator new), hex, nearest first, ","-separated; or empty
  bool faulted = false;
  std::string error;
};

struct RunResult {
  std::string startError;  // the run could not be started as planned
  ProcessOutcome outcome;
  DWORD boundMs = 0;
  std::vector<Call> calls;
  std::vector<std::string> notes;  // the log's "#" lines
  const Call* faulted = nullptr;   // into calls
  // Install: what the stand-in setup saw ("file" lines, ports_dat, ports_format), if it ran.
  bool setupRan = false;
  Report report;
  // Cleanup: the stand-in library's and emulator setup's log lines.
  std::vector<std::string> libraryCalls;
  std::vector<std::string> emulatorRuns;
  // The files beside the library and the emulator setup when they ran ("<name>|<size>|<hash>").
  std::vector<std::string> libraryFiles;
  std::vector<std::string> emulatorFiles;
  // The temp folder without the work folder, and the registry keys the runs may touch
  // (the driver-mode marker values aside), before and after.
  std::vector<std::string> tempBefore, tempAfter;
  std::vector<std::string> registryBefore, registryAfter;
  std::vector<std::string> leftovers;  // what stayed of the work folder
  std::vector<std::string> markers;    // "KM=1", "CustomerType=2" as found after the run
};

// Creates the registry keys of the port fixture and the kernel-mode driver's service key; the
// destructor removes them.
class RegistryFixture {
 public:
  RegistryFixture();
  ~RegistryFixture();
  RegistryFixture(const RegistryFixture&) = delete;
  RegistryFixture& operator=(const RegistryFixture&) = delete;
};

RunResult RunFlow(const Setting& setting, const Flow& flow, const Plan& plan);

// The FNV-1a 64 fingerprints of the payload files as "<relative path>|<size>|<hash>", sorted:
// the install files (all but cleanup\) or the cleanup files.
std::vector<std::string> ExpectedFiles(const Setting& setting, FlowKind kind);

}  // namespace faults
