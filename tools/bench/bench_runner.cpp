// Times whole installer runs side by side under one Wine prefix and prints the figures.
//
//   bench_runner <rounds> <memory runs> <phase runs> <product code> [<label> <command line>]...
//
// Every case runs once as a warm-up with the stand-in setup's report switched on; the report
// must list the payload files (77 of them) and no work folder may be left behind, so a case that
// does not do the job is refused before it is timed. The floor, labelled D, runs no setup, so
// only the folder check applies to it. Then the cases run alternately (A B C D
// A B C D ...) for <rounds> rounds; each run is timed from CreateProcess to the end of the
// process and must return 0. Peak resident memory is read in separate runs (<memory runs> per
// case) by polling the process, so the polling never slows a timed run.
// A case labelled "phases:<name>" is not timed: it runs <phase runs> times with
// LAUNCHER_PHASE_TIMES set, and the median of each figure it writes is printed. A phase run
// that fails, or a program that writes no figures, ends the runner with 1, saying which.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct BenchCase {
  std::wstring label;
  std::wstring commandLine;
  std::vector<double> milliseconds;
  std::vector<double> peakMegabytes;
};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c < 128 ? c : '?');
  return out;
}

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, buffer);
  return buffer;
}

// Where the launcher makes its work folder whatever TMP says (the NSIS installers and the floor
// use the temp folder).
std::wstring SystemTempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  std::wstring folder(buffer, length > MAX_PATH ? 0 : length);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"SystemTemp\\";
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct RunResult {
  bool started = false;
  DWORD startError = 0;  // CreateProcessW's error when it did not start
  DWORD exitCode = 0;
  double milliseconds = 0;
  double peakMegabytes = 0;
};

// Runs one command line to its end. With `pollMemory`, the process's peak working set is read
// every millisecond while it runs (Wine answers only for a live process).
RunResult RunOnce(const std::wstring& commandLine, bool pollMemory) {
  RunResult result;
  std::wstring mutableLine = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  LARGE_INTEGER frequency, begin, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  if (!CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    result.startError = GetLastError();
    return result;
  }
  result.started = true;
  SIZE_T peak = 0;
  if (pollMemory) {
    while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
      PROCESS_MEMORY_COUNTERS counters = {};
      counters.cb = sizeof counters;
      if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) {
        peak = std::max(peak, counters.PeakWorkingSetSize);
      }
    }
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  QueryPerformanceCounter(&end);
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.milliseconds =
      static_cast<double>(end.QuadPart - begin.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
  result.peakMegabytes = static_cast<double>(peak) / (1024.0 * 1024.0);
  return result;
}

// Why a run did not do its part, or an empty string when it did.
std::string RunFailure(const RunResult& run) {
  char text[96];
  if (!run.started) {
    std::snprintf(text, sizeof text, "could not be started (error %lu)", run.startError);
  } else if (run.exitCode != 0) {
    std::snprintf(text, sizeof text, "ended with exit code %lu", run.exitCode);
  } else {
    return std::string();
  }
  return text;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int CountReportFiles(const std::wstring& reportPath) {
  std::ifstream in(reportPath.c_str(), std::ios::binary);
  std::string line;
  int files = 0;
  while (std::getline(in, line)) {
    if (line.rfind("file=", 0) == 0 && line.find("PORTS.dat|") == std::string::npos) ++files;
  }
  return files;
}

// The warm-up run: the job must be done, not only end with 0.
bool WarmUp(const BenchCase& benchCase, const std::wstring& productCode, bool expectsSetup) {
  const std::wstring report = TempFolder() + L"bench-report.txt";
  DeleteFileW(report.c_str());
  SetEnvironmentVariableW(L"STANDIN_SETUP_REPORT", report.c_str());
  const RunResult run = RunOnce(benchCase.commandLine, false);
  SetEnvironmentVariableW(L"STANDIN_SETUP_REPORT", nullptr);
  const std::string label = Narrow(benchCase.label);
  const std::string failure = RunFailure(run);
  if (!failure.empty()) {
    std::printf("%s: the warm-up run %s\n", label.c_str(), failure.c_str());
    return false;
  }
  if (FolderExists(TempFolder() + productCode) || FolderExists(SystemTempFolder() + productCode)) {
    std::printf("%s: the work folder was left behind\n", label.c_str());
    return false;
  }
  if (expectsSetup) {
    const int files = CountReportFiles(report);
    if (files != 77) {
      std::printf("%s: the setup saw %d payload files, not 77\n", label.c_str(), files);
      return false;
    }
  }
  DeleteFileW(report.c_str());
  return true;
}

// The figures of a phase report: one line "name=ms name=ms ..." per run, in the order the
// names first appear. False when the report does not hold exactly `runs` lines of figures.
bool ReadPhaseReport(const std::wstring& path, int runs, std::vector<std::string>& order,
                     std::map<std::string, std::vector<double>>& figures) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    bool any = false;
    while (fields >> field) {
      const std::size_t equals = field.find('=');
      if (equals == std::string::npos || equals == 0) continue;
      const std::string name = field.substr(0, equals);
      if (!figures.count(name)) order.push_back(name);
      figures[name].push_back(std::atof(field.c_str() + equals + 1));
      any = true;
    }
    if (any) ++lines;
  }
  return lines == runs && !order.empty();
}

// Runs a phase-timed program `runs` times and prints the median of each figure it wrote. False,
// saying why, when a run fails or a run wrote no figures: the phase table is then missing, and
// the benchmark must not end as if it were complete.
bool PrintPhases(const std::wstring& name, const std::wstring& commandLine, int runs) {
  const std::string label = "phases:" + Narrow(name);
  const std::wstring timesPath = TempFolder() + L"bench-phases.txt";
  DeleteFileW(timesPath.c_str());
  SetEnvironmentVariableW(L"LAUNCHER_PHASE_TIMES", timesPath.c_str());
  std::string failure;
  for (int i = 0; i < runs && failure.empty(); ++i) {
    failure = RunFailure(RunOnce(commandLine, false));
    if (!failure.empty()) {
      std::printf("%s: run %d of %d %s: %s\n", label.c_str(), i + 1, runs, failure.c_str(),
                  Narrow(commandLine).c_str());
    }
  }
  SetEnvironmentVariableW(L"LAUNCHER_PHASE_TIMES", nullptr);
  if (!failure.empty()) return false;

  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> figures;
  if (!ReadPhaseReport(timesPath, runs, order, figures)) {
    std::printf("%s: %d runs ended with 0, but LAUNCHER_PHASE_TIMES did not get one line of figures from each"
                " (not a phase-timed build?): %s\n",
                label.c_str(), runs, Narrow(commandLine).c_str());
    return false;
  }
  DeleteFileW(timesPath.c_str());
  std::printf("\n%s phases, in-process (median of %d runs, ms):\n", Narrow(name).c_str(), runs);
  for (const std::string& figure : order) {
    std::printf("  %-11s %8.2f\n", figure.c_str(), Median(figures[figure]));
  }
  return true;
}

void PrintWholeRuns(const std::vector<BenchCase>& cases, int rounds) {
  std::printf("whole runs, %d rounds after a warm-up (ms):\n", rounds);
  std::printf("  %-3s %9s %9s %9s\n", "", "median", "min", "max");
  for (const BenchCase& benchCase : cases) {
    const auto [lowest, highest] = std::minmax_element(benchCase.milliseconds.begin(), benchCase.milliseconds.end());
    std::printf("  %-3s %9.1f %9.1f %9.1f\n", Narrow(benchCase.label).c_str(), Median(benchCase.milliseconds),
                *lowest, *highest);
  }
  std::printf("\nmedian of the per-round ratios:\n");
  for (std::size_t a = 0; a < cases.size(); ++a) {
    for (std::size_t b = a + 1; b < cases.size(); ++b) {
      std::vector<double> ratios;
      for (int round = 0; round < rounds; ++round) {
        ratios.push_back(cases[a].milliseconds[round] / cases[b].milliseconds[round]);
      }
      std::printf("  %s/%s %6.3f\n", Narrow(cases[a].label).c_str(), Narrow(cases[b].label).c_str(), Median(ratios));
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5 || (argc - 5) % 2 != 0) {
    std::fprintf(stderr,
                 "usage: bench_runner <rounds> <memory runs> <phase runs> <product code> [<label> <command line>]...\n");
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  const int memoryRuns = _wtoi(argv[2]);
  const int phaseRuns = _wtoi(argv[3]);
  const std::wstring productCode = argv[4];
  std::vector<BenchCase> cases;
  std::vector<std::pair<std::wstring, std::wstring>> phaseCases;
  for (int i = 5; i + 1 < argc; i += 2) {
    const std::wstring label = argv[i];
    if (label.rfind(L"phases:", 0) == 0) {
      phaseCases.emplace_back(label.substr(7), argv[i + 1]);
    } else {
      cases.push_back({argv[i], argv[i + 1], {}, {}});
    }
  }

  for (const BenchCase& benchCase : cases) {
    if (!WarmUp(benchCase, productCode, benchCase.label != L"D")) return 1;
  }

  for (int round = 0; round < rounds; ++round) {
    for (BenchCase& benchCase : cases) {
      const RunResult run = RunOnce(benchCase.commandLine, false);
      const std::string failure = RunFailure(run);
      if (!failure.empty()) {
        std::printf("%s: the run of round %d %s\n", Narrow(benchCase.label).c_str(), round + 1, failure.c_str());
        return 1;
      }
      benchCase.milliseconds.push_back(run.milliseconds);
    }
  }

  if (rounds > 0 && !cases.empty()) PrintWholeRuns(cases, rounds);

  if (memoryRuns > 0) {
    std::printf("\npeak resident memory of the installer process (largest of %d runs, MiB):\n", memoryRuns);
    for (BenchCase& benchCase : cases) {
      double largest = 0;
      for (int i = 0; i < memoryRuns; ++i) {
        const RunResult run = RunOnce(benchCase.commandLine, true);
        const std::string failure = RunFailure(run);
        if (!failure.empty()) {
          std::printf("%s: a memory run %s\n", Narrow(benchCase.label).c_str(), failure.c_str());
          return 1;
        }
        largest = std::max(largest, run.peakMegabytes);
      }
      std::printf("  %-3s %8.1f\n", Narrow(benchCase.label).c_str(), largest);
    }
  }

  bool phasesPrinted = true;
  for (const auto& [name, commandLine] : phaseCases) {
    if (phaseRuns > 0 && !PrintPhases(name, commandLine, phaseRuns)) phasesPrinted = false;
  }
  return phasesPrinted ? 0 : 1;
}
