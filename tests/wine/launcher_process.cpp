// Running programs under Wine for the tests: boxes they show, exit codes, scratch folders.
#include "launcher_process.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>

namespace {

// Starts a program with a chosen environment and desktop, watches it until it ends or runs out of
// time, and presses OK on the dialog boxes it finds meanwhile; the rest prepares scratch folders
// and reads back the files a run leaves. StartProcess hands the process handles to a
// RunningProcess and WaitForOutcome closes them, so a successful start needs exactly one wait;
// RunProcess does both in a row. The launcher, payload and scratch paths come from environment
// variables, and one that is unset reads as an empty string.
std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

// The current environment with the changes applied, as a sorted double-terminated block.
std::wstring BuildEnvironment(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
  // Windows ignores case in variable names, so the map does too: a change to "temp" replaces an
  // inherited "TEMP" instead of adding a second one. The same comparison gives the block its
  // sorted order.
  std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> vars(
      [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    const std::wstring entry(p);
    // The search starts at index 1 because Windows keeps each drive's current folder under a name
    // that begins with '='. "=C:=C:\work" splits into "=C:" and "C:\work"; from index 0 its name
    // would be empty.
    const std::size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  // Changes apply in order, so the last one for a name wins. That lets the extra changes of
  // LauncherRunOptions override its own TMP, TEMP or report path.
  for (const auto& change : changes) {
    if (change.second.empty()) vars.erase(change.first);
    else vars[change.first] = change.second;
  }
  std::wstring result;
  for (const auto& var : vars) {
    result += var.first + L"=" + var.second;
    result.push_back(L'\0');
  }
  // This second null, right after the last entry's own, is what ends the block for CreateProcessW.
  result.push_back(L'\0');
  return result;
}

std::wstring WindowText(HWND window) {
  wchar_t buffer[2048] = {};
  GetWindowTextW(window, buffer, 2048);
  return buffer;
}

// Passed through the LPARAM of the enumeration, as input and result of CollectBoxes.
struct BoxSearch {
  DWORD processId;
  bool otherDesktop;
  std::vector<HWND> found;
};

// On a desktop of another window station IsWindowVisible answers no whatever the window does,
// so there the window's own style tells whether it is shown.
bool Shown(HWND window, bool otherDesktop) {
  if (!otherDesktop) return IsWindowVisible(window) != FALSE;
  return IsWindow(window) && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// "#32770" is the system's dialog class, which message boxes use, so other dialogs of the process
// match as well. Returning TRUE keeps the enumeration going, so several boxes can be found in one
// pass.
BOOL CALLBACK CollectBoxes(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (owner == search->processId && wcscmp(className, L"#32770") == 0 && Shown(window, search->otherDesktop)) {
    search->found.push_back(window);
  }
  return TRUE;
}

}  // namespace

bool StartProcess(const ProcessOptions& options, RunningProcess& running) {
  const std::wstring program = options.program.empty() ? LauncherExe() : options.program;
  // Only the program path is quoted here; the arguments go in as given, so the caller quotes those
  // that hold spaces.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!options.args.empty()) commandLine += L" " + options.args;
  std::wstring environment = BuildEnvironment(options.environment);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // CreateProcessW takes writable pointers, hence the local copies, which must live until the call
  // returns. With an empty desktop lpDesktop stays null and the child starts on the caller's
  // desktop.
  std::wstring desktop = options.desktop;
  if (!desktop.empty()) startup.lpDesktop = &desktop[0];
  running.boxDesktop = options.boxDesktop;
  return CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        &environment[0], nullptr, &startup, &running.info) != FALSE;
}

// Needs a RunningProcess that StartProcess filled successfully. The 50 ms wait on the process
// paces the loop, so a box that comes and goes by itself between two passes is not recorded.
ProcessOutcome WaitForOutcome(RunningProcess& running, DWORD timeoutMs) {
  ProcessOutcome outcome;
  outcome.started = true;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (WaitForSingleObject(running.info.hProcess, 50) == WAIT_OBJECT_0) break;
    const bool otherDesktop = running.boxDesktop != nullptr;
    BoxSearch search{running.info.dwProcessId, otherDesktop, {}};
    if (otherDesktop) {
      EnumDesktopWindows(running.boxDesktop, CollectBoxes, reinterpret_cast<LPARAM>(&search));
    } else {
      EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
    }
    for (HWND box : search.found) {
      // Caption and text are read before OK is pressed, since both are lost once the box closes.
      SeenBox seen{WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))};
      outcome.boxes.push_back(seen);
      // Posted rather than sent, so a process that handles no messages cannot hang this loop and
      // the deadline below still gets checked.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      // Wait for the box to go, so it is not reported twice.
      for (int i = 0; i < 100 && IsWindow(box) && Shown(box, otherDesktop); ++i) Sleep(20);
    }
    if (GetTickCount64() > deadline) {
      outcome.timedOut = true;
      // Ending a process this way is not immediate, so the wait lets it finish before its exit
      // code is read. A timed-out run normally reports 999 along with timedOut.
      TerminateProcess(running.info.hProcess, 999);
      WaitForSingleObject(running.info.hProcess, 5000);
      break;
    }
  }
  GetExitCodeProcess(running.info.hProcess, &outcome.exitCode);
  CloseHandle(running.info.hProcess);
  CloseHandle(running.info.hThread);
  // Drops the closed handles, so a null hProcess means there is nothing left to wait for.
  running.info = {};
  running.boxDesktop = nullptr;
  return outcome;
}

// A failed start gives the default outcome, whose exitCode is 0 like a good run's; only `started`
// tells them apart.
ProcessOutcome RunProcess(const ProcessOptions& options) {
  RunningProcess running;
  if (!StartProcess(options, running)) return ProcessOutcome{};
  return WaitForOutcome(running, options.timeoutMs);
}

std::wstring LauncherExe() { return EnvironmentValue(L"LAUNCHER_EXE"); }
std::wstring PayloadDir() { return EnvironmentValue(L"LAUNCHER_PAYLOAD_DIR"); }

// The stand-ins are built beside the launcher: <build>\installer\Packager\<launcher> and
// <build>\standins.
std::wstring StandinProgram(const wchar_t* name) {
  std::wstring build = LauncherExe();
  // Three cuts remove the file name, Packager and installer: C:\b\installer\Packager\x.exe becomes
  // C:\b.
  for (int level = 0; level < 3; ++level) build = build.substr(0, build.find_last_of(L'\\'));
  return build + L"\\standins\\" + name;
}

// The same name gives the same path and wipes what was there, so runs that overlap need different
// names.
std::wstring FreshScratchFolder(const std::wstring& name) {
  std::wstring base = EnvironmentValue(L"LAUNCHER_SCRATCH_DIR");
  if (base.empty()) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    base = temp;
  }
  if (base.back() != L'\\') base += L'\\';
  const std::wstring folder = base + name;
  RemoveTree(folder);
  if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "scratch folder could not be emptied: %s\n", Utf8(folder).c_str());
  }
  // CreateDirectoryW makes one level at a time, so the base comes first and its own parent must
  // exist. Failure because a folder is already there is ignored.
  CreateDirectoryW(base.c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring SystemTempFolder() {
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  // A length above MAX_PATH is the size the call would have needed, not a length written, so the
  // buffer is not used then.
  std::wstring folder(windows, length > MAX_PATH ? 0 : length);
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder + L"\\SystemTemp";
}

std::wstring LauncherWorkFolder() { return SystemTempFolder() + L"\\" + kProductCode; }

void RemoveWorkFolderLeftovers() {
  const std::wstring temp = SystemTempFolder();
  for (const std::wstring& name : FolderEntries(temp)) {
    // Comparing only the product code's length matches both the work folder and the names that
    // continue after it, such as "{product code}.1.old".
    if (_wcsnicmp(name.c_str(), kProductCode, wcslen(kProductCode)) == 0) RemoveTree(temp + L"\\" + name);
  }
}

std::vector<std::pair<std::wstring, std::wstring>> IsolatedTempEnvironment(const std::wstring& tempFolder) {
  return {{L"TMP", tempFolder}, {L"TEMP", tempFolder}};
}

ProcessOptions LauncherRunOptions(const std::wstring& args, const std::wstring& tempFolder,
                                  const std::wstring& reportPath,
                                  std::vector<std::pair<std::wstring, std::wstring>> extra) {
  ProcessOptions options;
  options.args = args;
  options.environment = IsolatedTempEnvironment(tempFolder);
  options.environment.emplace_back(L"STANDIN_SETUP_REPORT", reportPath);
  for (auto& change : extra) options.environment.push_back(std::move(change));
  return options;
}

ProcessOptions CleanupRunOptions(const std::wstring& tempFolder, const std::wstring& logFolder,
                                 std::vector<std::pair<std::wstring, std::wstring>> extra) {
  ProcessOptions options;
  options.args = L"-u3";
  options.environment = IsolatedTempEnvironment(tempFolder);
  options.environment.emplace_back(L"STANDIN_CLEANUP_LOG", logFolder + L"\\cleanup.log");
  options.environment.emplace_back(L"STANDIN_EMULATOR_LOG", logFolder + L"\\emulator.log");
  for (auto& change : extra) options.environment.push_back(std::move(change));
  return options;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A missing file reads as an empty string, just like an empty one, so ReadLines and ReadReport
// return nothing for a report that was never written.
std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A link to a folder is removed itself and never entered, so its target keeps its contents.
  // DeleteFileW refuses such a link, which is why RemoveDirectoryW follows; the attributes are
  // reset first because a read-only file cannot be deleted.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
      RemoveTree(path + L"\\" + data.cFileName);
    } while (FindNextFileW(find, &data));
    // The search handle is closed before the folder is removed, because an open one can keep the
    // folder from going away.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::istringstream text(ReadFileBytes(path));
  std::string line;
  while (std::getline(text, line)) {
    // The file is read as binary, so a CR before the LF is still there: "a\r\nb\n" gives "a" and
    // "b", with no empty line after them.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The names are gathered and the search closed before returning, so a caller may delete entries
// while looping over them. A folder that cannot be listed gives an empty result.
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

Report ReadReport(const std::wstring& path) {
  Report report;
  for (const std::string& line : ReadLines(path)) {
    // Splits at the first '=', so a value may contain more of them: "k=a=b" gives "k" and "a=b".
    // Lines without one are dropped, and repeated keys are all kept.
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) report.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return report;
}

// A missing key and an empty value both give an empty string.
std::string First(const Report& report, const std::string& key) {
  const auto it = report.find(key);
  return it == report.end() ? std::string() : it->second;
}
