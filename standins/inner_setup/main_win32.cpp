// Stand-in for the inner setup (setup.exe). The launcher starts it from the work folder with
//   <setup options> "/W32:<window handle>:<message> <launcher arguments>"
// and learns its outcome only through messages to that window. What this program does is
// scripted by environment variables, which it inherits from the launcher:
//
//   STANDIN_SETUP_REPORT=<path>     write a UTF-8 report of what it was given (see WriteReport)
//   STANDIN_SETUP_SEND=<msg>[:<w>][,<msg>[:<w>]...]
//                                   SendMessageW(window, msg, w (default 0), 0), in turn
//   STANDIN_SETUP_BROADCAST=1       SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
//                                   "Environment")
//   STANDIN_SETUP_SLEEP_MS=<ms>     Sleep(ms)
//   STANDIN_SETUP_CODES=<c1,c2,...> post <message> once per code, the code as wParam (default
//                                   "0"; "none" posts nothing)
//   STANDIN_SETUP_POST=<msg>[:<w>][,<msg>[:<w>]...]
//                                   then PostMessageW(window, msg, w (default 0), 0), in turn
//   STANDIN_SETUP_POST_END=1        then post <message> + 1
//   STANDIN_SETUP_EXIT=<n>          process exit code (default 0)
//
// The steps run in the order listed; the report is written before any message. Without a
// "/W32:" token no message is sent or posted. A variable that cannot be read as described makes
// the program post nothing and end with ERROR_INVALID_PARAMETER (87), so a broken script shows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fnv1a64.h"
#include "ports_file_reader.h"
#include "standin_win32.h"

namespace {

constexpr int kScriptError = ERROR_INVALID_PARAMETER;

struct Handshake {
  bool found = false;
  HWND window = nullptr;
  UINT message = 0;
};

// Reads an optionally signed decimal number at `*p` within [min, max]; advances `*p`.
bool ReadNumber(const wchar_t** p, long long min, long long max, long long* value) {
  const wchar_t* s = *p;
  bool negative = false;
  if (*s == L'-' || *s == L'+') negative = *s++ == L'-';
  if (*s < L'0' || *s > L'9') return false;
  long long v = 0;
  while (*s >= L'0' && *s <= L'9') {
    v = v * 10 + (*s++ - L'0');
    if (v > (1LL << 40)) return false;
  }
  if (negative) v = -v;
  if (v < min || v > max) return false;
  *value = v;
  *p = s;
  return true;
}

// A whole variable value as one number.
bool ParseNumber(const std::wstring& text, long long min, long long max, long long* value) {
  const wchar_t* p = text.c_str();
  return ReadNumber(&p, min, max, value) && *p == L'\0';
}

// "/W32:<signed decimal handle>:<decimal message>" anywhere in the command line. The handle is
// the window handle's low 32 bits; window handles are sign-extended to the pointer size.
Handshake FindHandshake(const std::wstring& commandLine) {
  Handshake result;
  for (std::size_t at = commandLine.find(L"/W32:"); at != std::wstring::npos;
       at = commandLine.find(L"/W32:", at + 1)) {
    const wchar_t* p = commandLine.c_str() + at + 5;
    long long handle = 0;
    long long message = 0;
    if (!ReadNumber(&p, INT32_MIN, INT32_MAX, &handle) || *p++ != L':' ||
        !ReadNumber(&p, 0, 0xFFFF, &message)) {
      continue;
    }
    result.found = true;
    result.window = reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<std::int32_t>(handle)));
    result.message = static_cast<UINT>(message);
    return result;
  }
  return result;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
    bytes->append(buffer, got);
  }
  CloseHandle(file);
  return ok;
}

// Fingerprint of a file read in chunks, or "unreadable".
std::string HashFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "unreadable";
  std::uint64_t hash = standin::kFnv1a64Offset;
  std::vector<char> buffer(1 << 20);
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) !=
               FALSE) &&
         got > 0) {
    hash = standin::Fnv1a64(buffer.data(), got, hash);
  }
  CloseHandle(file);
  return ok ? standin::Fnv1a64Hex(hash) : "unreadable";
}

struct FileEntry {
  std::wstring relative;
  unsigned long long size;
};

void ListFiles(const std::wstring& root, const std::wstring& relative,
               std::vector<FileEntry>* out) {
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(root, path, out);
    } else {
      out->push_back({path, (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                data.nFileSizeLow});
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 0xF];
  }
  return text;
}

// command_line=, current_folder=, program_folder=, one file= line per file below the program's
// folder (sorted, "\"-separated relative path|size|FNV-1a 64 hex), ports_dat=<hex>|missing and,
// when PORTS.dat exists, what DescribePortsFile makes of it, then the environment's lines
// (standin::EnvironmentReport). Lines end with "\n".
bool WriteReport(const std::wstring& reportPath) {
  std::string report;
  report += "command_line=" + standin::Utf8(GetCommandLineW()) + "\n";

  std::wstring current(MAX_PATH, L'\0');
  DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), &current[0]);
  if (n >= current.size()) {
    current.resize(n);
    n = GetCurrentDirectoryW(n, &current[0]);
  }
  current.resize(n);
  report += "current_folder=" + standin::Utf8(current) + "\n";

  const std::wstring programFolder = FolderOf(standin::ModulePath(nullptr));
  report += "program_folder=" + standin::Utf8(programFolder) + "\n";

  std::vector<FileEntry> files;
  ListFiles(programFolder, L"", &files);
  std::sort(files.begin(), files.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.relative < b.relative; });
  for (const FileEntry& file : files) {
    report += "file=" + standin::Utf8(file.relative) + "|" + std::to_string(file.size) + "|" +
              HashFile(programFolder + L"\\" + file.relative) + "\n";
  }

  std::string ports;
  if (ReadWholeFile(programFolder + L"\\PORTS.dat", &ports)) {
    report += "ports_dat=" + Hex(ports) + "\n";
    report += DescribePortsFile(ports);
  } else {
    report += "ports_dat=missing\n";
  }

  report += standin::EnvironmentReport();

  HANDLE out = CreateFileW(reportPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  CloseHandle(out);
  return ok && written == report.size();
}

struct Script {
  bool report = false;
  std::wstring reportPath;
  struct Send {
    UINT message;
    WPARAM wParam;
  };
  std::vector<Send> sends;
  std::vector<Send> posts;
  bool broadcast = false;
  DWORD sleepMs = 0;
  std::vector<WPARAM> codes{0};
  bool postEnd = false;
  int exitCode = 0;
};

// "<msg>[:<w>][,<msg>[:<w>]...]".
bool ReadMessageList(const std::wstring& value, std::vector<Script::Send>* messages) {
  const wchar_t* p = value.c_str();
  for (;;) {
    long long message = 0;
    long long wParam = 0;
    if (!ReadNumber(&p, 0, 0xFFFF, &message)) return false;
    if (*p == L':') {
      ++p;
      if (!ReadNumber(&p, INT32_MIN, UINT32_MAX, &wParam)) return false;
    }
    messages->push_back({static_cast<UINT>(message), static_cast<WPARAM>(static_cast<LONG_PTR>(wParam))});
    if (*p == L'\0') return true;
    if (*p != L',') return false;
    ++p;
  }
}

bool ReadScript(Script* script) {
  bool present = false;
  std::wstring value = standin::GetEnv(L"STANDIN_SETUP_REPORT", &present);
  if (present && !value.empty()) {
    script->report = true;
    script->reportPath = value;
  }

  value = standin::GetEnv(L"STANDIN_SETUP_SEND", &present);
  if (present && !ReadMessageList(value, &script->sends)) return false;
  value = standin::GetEnv(L"STANDIN_SETUP_POST", &present);
  if (present && !ReadMessageList(value, &script->posts)) return false;

  value = standin::GetEnv(L"STANDIN_SETUP_BROADCAST", &present);
  if (present) {
    if (value != L"1" && value != L"0") return false;
    script->broadcast = value == L"1";
  }

  value = standin::GetEnv(L"STANDIN_SETUP_SLEEP_MS", &present);
  if (present) {
    long long ms = 0;
    if (!ParseNumber(value, 0, 600000, &ms)) return false;
    script->sleepMs = static_cast<DWORD>(ms);
  }

  value = standin::GetEnv(L"STANDIN_SETUP_CODES", &present);
  if (present) {
    script->codes.clear();
    if (value != L"none") {
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = value.find(L',', start);
        const std::wstring item = value.substr(start, comma - start);
        long long code = 0;
        if (!ParseNumber(item, INT32_MIN, UINT32_MAX, &code)) return false;
        script->codes.push_back(static_cast<WPARAM>(static_cast<LONG_PTR>(code)));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
      }
    }
  }

  value = standin::GetEnv(L"STANDIN_SETUP_POST_END", &present);
  if (present) {
    if (value != L"1" && value != L"0") return false;
    script->postEnd = value == L"1";
  }

  value = standin::GetEnv(L"STANDIN_SETUP_EXIT", &present);
  if (present) {
    long long code = 0;
    if (!ParseNumber(value, INT32_MIN, UINT32_MAX, &code)) return false;
    script->exitCode = static_cast<int>(static_cast<std::uint32_t>(code));
  }
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const Handshake handshake = FindHandshake(GetCommandLineW());
  Script script;
  const bool scriptOk = ReadScript(&script);

  if (script.report) WriteReport(script.reportPath);
  if (!scriptOk) return kScriptError;

  if (handshake.found) {
    for (const Script::Send& send : script.sends) SendMessageW(handshake.window, send.message, send.wParam, 0);
  }
  if (script.broadcast) {
    SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                 reinterpret_cast<LPARAM>(L"Environment"));
  }
  if (script.sleepMs > 0) Sleep(script.sleepMs);
  if (handshake.found) {
    for (WPARAM code : script.codes) {
      PostMessageW(handshake.window, handshake.message, code, 0);
    }
    for (const Script::Send& post : script.posts) PostMessageW(handshake.window, post.message, post.wParam, 0);
    if (script.postEnd) PostMessageW(handshake.window, handshake.message + 1, 0, 0);
  }
  return script.exitCode;
}
