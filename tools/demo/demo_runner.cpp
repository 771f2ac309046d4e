// Runs the launcher the way a deployment tool would and prints what happened: the exit code
// as Windows reports it (a Wine process's Linux status keeps only 8 bits) and what the inner
// setup received, from the stand-in setup's report.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: demo_runner <launcher.exe> <report file> [launcher arguments]\n");
    return 2;
  }
  const std::wstring launcher = argv[1];
  const std::wstring report = argv[2];
  std::wstring commandLine = L"\"" + launcher + L"\"";
  for (int i = 3; i < argc; ++i) commandLine += std::wstring(L" ") + argv[i];

  DeleteFileW(report.c_str());
  SetEnvironmentVariableW(L"STANDIN_SETUP_REPORT", report.c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(launcher.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::wprintf(L"launcher could not be started: error %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);

  std::printf("launcher exit code: %lu\n", exitCode);
  std::ifstream in(report.c_str(), std::ios::binary);
  if (!in) {
    std::printf("the inner setup did not run (no report)\n");
    return 1;
  }
  std::string line;
  int files = 0;
  unsigned long long bytes = 0;
  std::printf("the inner setup received:\n");
  while (std::getline(in, line)) {
    if (line.rfind("file=", 0) == 0) {
      ++files;
      const std::size_t first = line.find('|');
      bytes += std::strtoull(line.c_str() + first + 1, nullptr, 10);
    } else if (line.rfind("ports_dat=", 0) != 0) {
      std::printf("  %s\n", line.c_str());
    }
  }
  std::printf("  %d files beside it, %llu bytes in all\n", files, bytes);
  return exitCode == 0 ? 0 : 1;
}
