// One whole launcher run under a fault plan: fixture, start, bounded wait, and what it left.
#include "fault_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fault_injection.h"
#include "fnv1a64.h"
#include "registry_fixture.h"

namespace faults {

const Flow kFlows[2] = {
    {"install", FlowKind::Install, L"-s1 -KM -mode2"},
    {"cleanup", FlowKind::Cleanup, L"-u3"},
};

namespace {

// A run ends by itself well within this: a clean run takes about a second here, and the
// longest wait the launcher has is its 3 s of retries at the start plus 3 s at the end. Under
// software emulation (the 32-bit guest) everything but those waits is many times slower, so
// FAULT_RUN_BOUND_S may set a longer bound there.
DWORD RunBoundMs() {
  wchar_t value[16] = {};
  const DWORD n = GetEnvironmentVariableW(L"FAULT_RUN_BOUND_S", value, 16);
  const int seconds = n > 0 && n < 16 ? _wtoi(value) : 0;
  return seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : 20000;
}

const wchar_t kKernelKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";
const wchar_t kPrinterKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_3a51&Pid_0202\\FAULTTEST1";
const wchar_t kEmulatorKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\0900";
// The keys whose trees are compared before and after each run.
const wchar_t* const kWatchedKeys[] = {kKernelKey, L"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_3a51&Pid_0202",
                                       L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS"};

std::string Hex(const BYTE* data, DWORD size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (DWORD i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  return text;
}

void DumpKey(HKEY root, const std::wstring& path, std::vector<std::string>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  out.push_back(Utf8(path) + "\\");
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameSize = 16384;
    BYTE data[4096];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    const std::wstring valueName(name, nameSize);
    if (path == kKernelKey && (valueName == L"KM" || valueName == L"CustomerType")) continue;
    out.push_back(Utf8(path) + "|" + Utf8(valueName) + "|" + std::to_string(type) + "|" + Hex(data, dataSize));
  }
  std::vector<std::wstring> children;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameSize = 256;
    if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, nameSize);
  }
  RegCloseKey(key);
  for (const std::wstring& child : children) DumpKey(root, path + L"\\" + child, out);
}

std::vector<std::string> RegistrySnapshot() {
  std::vector<std::string> lines;
  for (const wchar_t* key : kWatchedKeys) DumpKey(HKEY_LOCAL_MACHINE, key, lines);
  return lines;
}

std::string HashFile(const std::wstring& path) {
  const std::string bytes = ReadFileBytes(path);
  return std::to_string(bytes.size()) + "|" + standin::Fnv1a64Hex(standin::Fnv1a64(bytes.data(), bytes.size()));
}

// "<relative path>|<size>|<hash>" for files, "<relative path>\" for folders, below `root`;
// `skip` (a name at the top) is left out.
void ListTree(const std::wstring& root, const std::wstring& relative, const std::wstring& skip,
              std::vector<std::string>& out) {
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  for (const std::wstring& name : FolderEntries(folder)) {
    if (relative.empty() && name == skip) continue;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (FolderExists(root + L"\\" + path)) {
      out.push_back(Utf8(path) + "\\");
      ListTree(root, path, skip, out);
    } else {
      out.push_back(Utf8(path) + "|" + HashFile(root + L"\\" + path));
    }
  }
  std::sort(out.begin(), out.end());
}

std::vector<Call> ParseCalls(const std::wstring& logPath, std::vector<std::string>& notes) {
  std::vector<Call> calls;
  for (const std::string& line : ReadLines(logPath)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      notes.push_back(line);
      continue;
    }
    std::istringstream in(line);
    Call call;
    in >> call.n >> call.function >> call.site;
    std::string word;
    while (in >> word) {
      if (word.rfind("via=", 0) == 0) {
        call.via = word.substr(4);
      } else if (word.rfind("FAULT", 0) == 0) {
        call.faulted = true;
        in >> call.error;
        if (word == "FAULT-UNKNOWN-ERROR") call.error = "unknown:" + call.error;
      }
    }
    calls.push_back(call);
  }
  return calls;
}

// The "file=" lines of a stand-in's listing, without the key, sorted.
std::vector<std::string> FileLines(const std::wstring& path) {
  std::vector<std::string> files;
  for (const std::string& line : ReadLines(path)) {
    if (line.rfind("file=", 0) == 0) files.push_back(line.substr(5));
  }
  std::sort(files.begin(), files.end());
  return files;
}

void SetVariable(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// The launcher copies its whole environment for the setups, so how many allocations it makes
// follows the variables' number and lengths. The plan's variables are therefore there in every
// run, counting or faulted, at one width ("none" padded where there is no plan): a position
// counted in one run is the same call in the next.
constexpr std::size_t kPlanVariableWidth = 240;

std::wstring PlanVariableText(const std::string& text) {
  std::wstring value = Wide(text.empty() ? std::string("none") : text);
  if (value.size() < kPlanVariableWidth) value.resize(kPlanVariableWidth, L' ');
  return value;
}

bool ReadMarker(const wchar_t* name, DWORD& value) {
  return ReadRegistryDword(HKEY_LOCAL_MACHINE, kKernelKey, name, value);
}

// Wine starts its debugger on an unhandled exception (whatever the error mode), which keeps the
// process alive; with a debugger that cannot start, the process ends at once with its exception
// status, as on a Windows without one. The fixture names no such program while it lives.
const wchar_t kAeDebugKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
const wchar_t kNoDebugger[] = L"fault-lane-no-debugger.exe %ld %ld";
std::wstring g_savedDebugger;

void ReplaceDebugger(bool restore) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAeDebugKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (!restore) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, L"Debugger", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ && std::wstring(value) != kNoDebugger) {
      g_savedDebugger = value;
    }
  }
  const std::wstring debugger = restore ? g_savedDebugger : kNoDebugger;
  if (!restore || !debugger.empty()) {
    RegSetValueExW(key, L"Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(debugger.c_str()),
                   static_cast<DWORD>((debugger.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
}

void ClearMarkers() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKernelKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, L"KM");
  RegDeleteValueW(key, L"CustomerType");
  RegCloseKey(key);
}

}  // namespace

// The parents of the fixture's keys: removed again only when the fixture made them, so no run
// leaves a key behind that another suite's fixture expects to make.
namespace {
const wchar_t* const kFixtureParents[] = {L"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_3a51&Pid_0202",
                                          L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS"};
bool g_madeParent[2];
}  // namespace

RegistryFixture::RegistryFixture() {
  for (int i = 0; i < 2; ++i) g_madeParent[i] = !RegistryKeyExists(HKEY_LOCAL_MACHINE, kFixtureParents[i]);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kPrinterKey);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEmulatorKey);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey);
  const std::wstring printer = std::wstring(kPrinterKey) + L"\\Device Parameters";
  SetRegistryDword(HKEY_LOCAL_MACHINE, printer, L"VtrCuIndex", 3);
  SetRegistryString(HKEY_LOCAL_MACHINE, printer, L"VtrCOMPortForPQ", L"COM3");
  SetRegistryDword(HKEY_LOCAL_MACHINE, printer, L"VtrEnabledPortPQ", 1);
  SetRegistryString(HKEY_LOCAL_MACHINE, printer, L"VtrCOMPortForWV", L"COM4");
  SetRegistryDword(HKEY_LOCAL_MACHINE, printer, L"VtrEnabledPortWV", 1);
  const wchar_t hardwareId[] = L"UMDF\\VantrelPortEmulator\0";
  SetRegistryValue(HKEY_LOCAL_MACHINE, kEmulatorKey, L"HardwareID", REG_MULTI_SZ, hardwareId, sizeof hardwareId);
  SetRegistryString(HKEY_LOCAL_MACHINE, kEmulatorKey, L"Driver", L"{4d36e978-e325-11ce-bfc1-08002be10318}\\0007");
  const std::wstring parameters = std::wstring(kEmulatorKey) + L"\\Device Parameters";
  SetRegistryString(HKEY_LOCAL_MACHINE, parameters, L"PortName", L"COM5");
  SetRegistryDword(HKEY_LOCAL_MACHINE, parameters, L"VtrPQ", 1);
  SetRegistryDword(HKEY_LOCAL_MACHINE, parameters, L"VtrReadIntervalTimeout", 0xFFFFFFFFu);
  CreateRegistryKey(HKEY_LOCAL_MACHINE, kKernelKey);
  ReplaceDebugger(false);
}

RegistryFixture::~RegistryFixture() {
  ReplaceDebugger(true);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kPrinterKey);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEmulatorKey);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey);
  for (int i = 0; i < 2; ++i) {
    if (g_madeParent[i]) DeleteRegistryTree(HKEY_LOCAL_MACHINE, kFixtureParents[i]);
  }
}

std::vector<std::string> ExpectedFiles(const Setting& setting, FlowKind kind) {
  std::vector<std::string> files;
  if (kind == FlowKind::Install) {
    ListTree(setting.payload, L"", L"cleanup", files);
  } else {
    ListTree(setting.payload + L"\\cleanup", L"", L"", files);
  }
  files.erase(std::remove_if(files.begin(), files.end(), [](const std::string& f) { return f.back() == '\\'; }),
              files.end());
  return files;
}

RunResult RunFlow(const Setting& setting, const Flow& flow, const Plan& plan) {
  RunResult result;
  result.boundMs = RunBoundMs();
  const std::wstring base = setting.scratch + L"\\faults-" + Wide(flow.name);
  RemoveTree(base);
  CreateDirectoryW(setting.scratch.c_str(), nullptr);
  CreateDirectoryW(base.c_str(), nullptr);
  // The launcher works under the prefix's SystemTemp whatever TMP says; what an earlier run left
  // there (a kept work folder, folders moved aside) goes first.
  const std::wstring temp = SystemTempFolder();
  const std::wstring logs = base + L"\\logs";
  CreateDirectoryW(temp.c_str(), nullptr);
  RemoveWorkFolderLeftovers();
  CreateDirectoryW(logs.c_str(), nullptr);
  // Neighbours of the work folder that no run may touch.
  WriteFileBytes(temp + L"\\neighbour.txt", "a file beside the work folder\r\n");
  CreateDirectoryW((temp + L"\\neighbour-folder").c_str(), nullptr);
  WriteFileBytes(temp + L"\\neighbour-folder\\inside.txt", "a file in a folder beside the work folder\r\n");
  ClearMarkers();

  const std::wstring workFolder = temp + L"\\" + kProductCode;
  ListTree(temp, L"", kProductCode, result.tempBefore);
  result.registryBefore = RegistrySnapshot();

  SetVariable(L"TMP", temp);
  SetVariable(L"TEMP", temp);
  SetVariable(L"STANDIN_SETUP_REPORT", logs + L"\\report.txt");
  SetVariable(L"STANDIN_CLEANUP_LOG", logs + L"\\cleanup.log");
  SetVariable(L"STANDIN_EMULATOR_LOG", logs + L"\\emulator.log");
  SetVariable(L"STANDIN_CLEANUP_FILES", logs + L"\\library-files.log");
  SetVariable(L"STANDIN_EMULATOR_FILES", logs + L"\\emulator-files.log");
  SetVariable(L"FAULT_PLAN_LOG", logs + L"\\calls.log");
  SetVariable(L"FAULT_PLAN_SITE", PlanVariableText(plan.function.empty() ? std::string()
                                                                         : plan.function + " " + plan.site + " " +
                                                                               std::to_string(plan.occurrence)));
  SetVariable(L"FAULT_PLAN_ERROR", PlanVariableText(plan.error));

  RunningProcess running;
  const std::wstring commandLine = L"\"" + setting.launcher + L"\" " + flow.args;
  if (StartWithLibrary(setting.launcher, commandLine, setting.library, running, result.startError)) {
    result.outcome = WaitForOutcome(running, result.boundMs);
  }
  for (const wchar_t* name : {L"FAULT_PLAN_LOG", L"FAULT_PLAN_SITE", L"FAULT_PLAN_ERROR"}) SetVariable(name, L"");

  result.calls = ParseCalls(logs + L"\\calls.log", result.notes);
  for (const Call& call : result.calls) {
    if (call.faulted) result.faulted = &call;
  }
  result.setupRan = FileExists(logs + L"\\report.txt");
  result.report = ReadReport(logs + L"\\report.txt");
  result.libraryCalls = ReadLines(logs + L"\\cleanup.log");
  result.emulatorRuns = ReadLines(logs + L"\\emulator.log");
  result.libraryFiles = FileLines(logs + L"\\library-files.log");
  result.emulatorFiles = FileLines(logs + L"\\emulator-files.log");
  ListTree(temp, L"", kProductCode, result.tempAfter);
  result.registryAfter = RegistrySnapshot();
  if (FolderExists(workFolder) || FileExists(workFolder)) {
    result.leftovers.push_back(Utf8(kProductCode) + "\\");
    ListTree(workFolder, L"", L"", result.leftovers);
  }
  DWORD value = 0;
  if (ReadMarker(L"KM", value)) result.markers.push_back("KM=" + std::to_string(value));
  if (ReadMarker(L"CustomerType", value)) result.markers.push_back("CustomerType=" + std::to_string(value));
  ClearMarkers();
  return result;
}

}  // namespace faults
