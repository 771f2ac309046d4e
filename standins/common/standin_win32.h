// Small Win32 helpers shared by the stand-in programs.
#pragma once
#include <windows.h>

#include <string>

// Header-only, so a stand-in can also be built with a bare compiler call for the other word size.
namespace standin {

// The variable's value; `present` tells an empty value from a missing one.
inline std::wstring GetEnv(const wchar_t* name, bool* present = nullptr) {
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name, &value[0], static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (present) *present = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
      return std::wstring();
    }
    if (n < value.size()) {
      value.resize(n);
      if (present) *present = true;
      return value;
    }
    value.resize(n);
  }
}

// UTF-8 and back, for logs, reports and the tests' messages.
inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Full path of a loaded module (nullptr: the program itself).
inline std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Appends `line` and a line feed to the file, creating it when missing. Several processes may
// append to the same log, so the file is shared and every write goes to its end.
inline bool AppendUtf8Line(const std::wstring& path, const std::string& line) {
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string text = line + "\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

// The argument text of a command line: what follows the program token (quoted or not) and the
// blanks after it, as the C runtime hands it to wWinMain.
inline std::wstring ArgumentText(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return std::wstring(p);
}

// "env_<name>=<value>" lines for the variables that lead an elevated program to programs and
// folders (a missing one has no line), and "temp_written=1" or "=0": whether a file could be
// made in TEMP (it is left there, as a setup leaves its temporary files).
inline std::string EnvironmentReport() {
  std::string report;
  for (const wchar_t* name : {L"TEMP", L"TMP", L"PATH", L"ComSpec", L"windir"}) {
    bool present = false;
    const std::wstring value = GetEnv(name, &present);
    if (present) report += "env_" + Utf8(name) + "=" + Utf8(value) + "\n";
  }
  bool present = false;
  const std::wstring temp = GetEnv(L"TEMP", &present);
  bool written = false;
  if (present && !temp.empty()) {
    const std::wstring file = temp + L"\\standin-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      DWORD bytes = 0;
      written = WriteFile(made, "x", 1, &bytes, nullptr) && bytes == 1;
      CloseHandle(made);
    }
  }
  report += std::string("temp_written=") + (written ? "1" : "0") + "\n";
  return report;
}

}  // namespace standin
