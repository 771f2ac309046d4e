// Running the built launcher under Wine and seeing what it showed and returned.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "standin_win32.h"

// Any program can be run the same way; the launcher under test is the default.

struct SeenBox {
  std::wstring caption;
  std::wstring text;
};

struct ProcessOutcome {
  bool started = false;
  bool timedOut = false;
  DWORD exitCode = 0;
  std::vector<SeenBox> boxes;  // every message box the process showed, OK pressed on each
};

struct ProcessOptions {
  std::wstring program;  // defaults to the launcher under test
  std::wstring args;
  // Environment changes for the child: an empty value removes the variable.
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  DWORD timeoutMs = 60000;
  // "station\\desktop" to start the program on (STARTUPINFO lpDesktop); empty: the caller's.
  std::wstring desktop;
  // The desktop searched for the program's boxes; null: the caller's own.
  HDESK boxDesktop = nullptr;
};

ProcessOutcome RunProcess(const ProcessOptions& options);

// Starts without waiting; the caller waits with WaitForOutcome.
struct RunningProcess {
  PROCESS_INFORMATION info = {};
  HDESK boxDesktop = nullptr;
};
bool StartProcess(const ProcessOptions& options, RunningProcess& running);
ProcessOutcome WaitForOutcome(RunningProcess& running, DWORD timeoutMs);

// Paths from the test environment (Windows paths).
std::wstring LauncherExe();
std::wstring PayloadDir();
// A stand-in program or library of the launcher's build, by file name.
std::wstring StandinProgram(const wchar_t* name);
// A fresh, empty folder under the scratch folder, named after `name`.
std::wstring FreshScratchFolder(const std::wstring& name);

// The folder the launcher makes its work folder in, whatever TMP says: SystemTemp in the
// prefix's Windows folder (no trailing backslash).
std::wstring SystemTempFolder();
// SystemTemp\{product code}: the work folder of every launcher run.
std::wstring LauncherWorkFolder();
// Removes what earlier runs left in SystemTemp: the work folder and the folders moved aside
// beside it ("{product code}.*.old"). SystemTemp itself stays.
void RemoveWorkFolderLeftovers();

// An isolated temp folder for one launcher run: TMP and TEMP point into it (the launcher's work
// folder does not follow them; the stand-ins' and Wine's own temp files do).
std::vector<std::pair<std::wstring, std::wstring>> IsolatedTempEnvironment(const std::wstring& tempFolder);

// A launcher run with `args` in the isolated temp folder `tempFolder`, its stand-in setup
// reporting to `reportPath`; `extra` environment changes come after those.
ProcessOptions LauncherRunOptions(const std::wstring& args, const std::wstring& tempFolder,
                                  const std::wstring& reportPath,
                                  std::vector<std::pair<std::wstring, std::wstring>> extra = {});

// A -u3 run in the isolated temp folder `tempFolder`, the stand-in cleanup library and
// port-emulator setups logging to cleanup.log and emulator.log in `logFolder`.
ProcessOptions CleanupRunOptions(const std::wstring& tempFolder, const std::wstring& logFolder,
                                 std::vector<std::pair<std::wstring, std::wstring>> extra = {});

constexpr wchar_t kProductCode[] = L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}";

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
// The file's lines, without their line ends (LF or CR LF).
std::vector<std::string> ReadLines(const std::wstring& path);
// The names in `folder`, without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
void RemoveTree(const std::wstring& path);  // test clean-up; follows nothing

// The stand-in setup's report: "key=value" lines.
using Report = std::multimap<std::string, std::string>;
Report ReadReport(const std::wstring& path);
std::string First(const Report& report, const std::string& key);

// The stand-ins' converters, for messages and logs.
using standin::Utf8;
using standin::Wide;
