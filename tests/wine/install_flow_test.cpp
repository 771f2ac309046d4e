// A whole install run of the built launcher under Wine, seen through the stand-in setup's report.
#include <gtest/gtest.h>

#include <regex>

#include "fnv1a64.h"
#include "change_attempts.h"
#include "launcher_process.h"
#include "payload/payload_table.h"
#include "registry_fixture.h"

namespace {

bool WaitUntilFileExists(const std::wstring& path) {
  for (int i = 0; i < 1200; ++i) {
    if (FileExists(path)) return true;
    Sleep(25);
  }
  return FileExists(path);
}

const wchar_t kKernelKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";

class InstallRun : public ::testing::Test {
 protected:
  void SetUp() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey); }
  void TearDown() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey); }

  ProcessOutcome Run(const std::wstring& args, std::vector<std::pair<std::wstring, std::wstring>> env = {}) {
    temp_ = FreshScratchFolder(L"install");
    outcome_ = RunProcess(LauncherRunOptions(args, temp_, temp_ + L"\\report.txt", std::move(env)));
    report_ = ReadReport(temp_ + L"\\report.txt");
    return outcome_;
  }
  std::wstring WorkFolder() const { return LauncherWorkFolder(); }

  // The setup's command line after its own quoted path (the work folder's setup.exe), with the
  // handle number written as N.
  std::string ArgumentsWithoutHandle() const {
    const std::string line = First(report_, "command_line");
    const std::string program = "\\" + Utf8(kProductCode) + "\\setup.exe\" ";
    const std::size_t end = line.find(program);
    if (line.empty() || line[0] != '"' || end == std::string::npos) return "unexpected program: " + line;
    return std::regex_replace(line.substr(end + program.size()), std::regex("/W32:-?[0-9]+:1024"), "/W32:N:1024");
  }

  std::wstring temp_;
  ProcessOutcome outcome_;
  Report report_;
};

TEST_F(InstallRun, SilentInstallRunsTheSetupBesideTheWholePayload) {
  Run(L"-s1");
  EXPECT_EQ(outcome_.exitCode, 0u);
  EXPECT_TRUE(outcome_.boxes.empty());
  ASSERT_FALSE(report_.empty()) << "the setup did not run";
  EXPECT_EQ(First(report_, "current_folder"), Utf8(WorkFolder()));

  // Every payload file was in its folder, byte for byte, while the setup ran; an empty one too
  // (tests/build/empty_payload_file_test.sh runs this with such a payload).
  std::map<std::string, std::string> seen;
  for (auto it = report_.lower_bound("file"); it != report_.upper_bound("file"); ++it) {
    const std::size_t bar = it->second.find('|');
    seen[it->second.substr(0, bar)] = it->second.substr(bar + 1);
  }
  for (const PayloadEntry& entry : InstallPayload) {
    const std::wstring folder = FindPayloadFolder(entry.folderNumber)->relativePath;
    const std::wstring relative = folder.empty() ? entry.fileName : folder + L"\\" + entry.fileName;
    ASSERT_TRUE(FileExists(PayloadDir() + L"\\" + relative)) << Utf8(relative);
    const std::string bytes = ReadFileBytes(PayloadDir() + L"\\" + relative);
    EXPECT_EQ(seen[Utf8(relative)], std::to_string(bytes.size()) + "|" + standin::Fnv1a64Hex(standin::Fnv1a64(bytes)))
        << Utf8(relative);
  }
  EXPECT_EQ(seen.count("PORTS.dat"), 1u);
  EXPECT_EQ(seen.size(), kInstallPayloadCount + 1) << "files beyond the payload and PORTS.dat";
  EXPECT_NE(First(report_, "ports_dat"), "missing");
  EXPECT_EQ(First(report_, "ports_format"), "ok");

  // Afterwards the work folder is gone.
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

struct CommandLineCase {
  const wchar_t* args;
  const char* expected;
};

TEST_F(InstallRun, SetupCommandLineCarriesOptionsHandshakeAndArguments) {
  const CommandLineCase cases[] = {
      {L"", "/clone_wait \"/W32:N:1024\""},
      {L"-KM", "/clone_wait \"/W32:N:1024 -KM\""},
      {L"-s1 -KM -mode2 -PQ:COM3", "/clone_wait /hide_progress -l0x0409 \"/W32:N:1024 -s1 -KM -mode2 -PQ:COM3\""},
      {L"-u1", "/clone_wait /hide_progress -l0x0409 \"/W32:N:1024 -u1\""},
      {L"-s1 \"C:\\my files\\answers.iss\" /x",
       "/clone_wait /hide_progress -l0x0409 \"/W32:N:1024 -s1 \"C:\\my files\\answers.iss\" /x\""},
  };
  for (const CommandLineCase& c : cases) {
    Run(c.args);
    EXPECT_EQ(outcome_.exitCode, 0u) << Utf8(c.args);
    EXPECT_EQ(ArgumentsWithoutHandle(), c.expected) << Utf8(c.args);
  }
}

TEST_F(InstallRun, HandshakeNamesTheLaunchersOwnWindow) {
  // The setup posts its code to the handle it was given; the run returning it proves the
  // handle was the control window's.
  Run(L"-s1", {{L"STANDIN_SETUP_CODES", L"1234"}});
  EXPECT_EQ(outcome_.exitCode, 1234u);
}

TEST_F(InstallRun, SetupThatSendsAndBroadcastsBeforePostingStillCompletes) {
  Run(L"-s1", {{L"STANDIN_SETUP_SEND", L"1024:9"},
               {L"STANDIN_SETUP_BROADCAST", L"1"},
               {L"STANDIN_SETUP_CODES", L"4"}});
  EXPECT_FALSE(outcome_.timedOut);
  EXPECT_EQ(outcome_.exitCode, 4u);
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

// The program the launcher wrote stays as written while it runs: another process can neither
// delete it, nor replace it, nor open it for writing. Every attempt is made while the setup is
// running (its report is there and the launcher has not ended).
TEST_F(InstallRun, TheRunningSetupCannotBeReplacedOrDeleted) {
  constexpr DWORD kSetupSleepMs = 5000;
  temp_ = FreshScratchFolder(L"install");
  const std::wstring report = temp_ + L"\\report.txt";
  RunningProcess running;
  ASSERT_TRUE(StartProcess(LauncherRunOptions(L"-s1", temp_, report,
                                              {{L"STANDIN_SETUP_SLEEP_MS", std::to_wstring(kSetupSleepMs)},
                                               {L"STANDIN_SETUP_CODES", L"5"}}),
                           running));
  ASSERT_TRUE(WaitUntilFileExists(report)) << "the setup never ran";
  const DWORD seen = GetTickCount();
  const std::wstring setup = WorkFolder() + L"\\setup.exe";
  const std::wstring replacement = temp_ + L"\\replacement.exe";
  WriteFileBytes(replacement, "not the setup");

  const std::string changes = ChangesToHeldFile(setup, replacement, ReadFileBytes(PayloadDir() + L"\\setup.exe"));
  const DWORD attemptsTook = GetTickCount() - seen;

  const ProcessOutcome outcome = WaitForOutcome(running, 60000);
  // The report is written before the setup sleeps: attempts done well inside the sleep came
  // while the setup still ran from that file.
  ASSERT_LT(attemptsTook, kSetupSleepMs - 1000) << "the attempts may have come after the setup had ended";
  EXPECT_EQ(changes, "");
  EXPECT_EQ(outcome.exitCode, 5u);
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

// A close request to the hidden window, sent or posted, must not keep the run from ending; it
// ends with the code recorded so far, within seconds.
TEST_F(InstallRun, SetupThatClosesTheControlWindowStillEnds) {
  const struct {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> script;
    DWORD exitCode;
  } cases[] = {
      {"code sent, close sent", {{L"STANDIN_SETUP_SEND", L"1024:5,16"}, {L"STANDIN_SETUP_CODES", L"none"}}, 5},
      {"code posted, close posted, then exit", {{L"STANDIN_SETUP_CODES", L"6"}, {L"STANDIN_SETUP_POST", L"16"}}, 6},
      {"close posted before the code", {{L"STANDIN_SETUP_POST", L"16,1024:8"}, {L"STANDIN_SETUP_CODES", L"none"}}, 8},
      {"close posted, no code", {{L"STANDIN_SETUP_POST", L"16"}, {L"STANDIN_SETUP_CODES", L"none"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::wstring, std::wstring>> env = c.script;
    temp_ = FreshScratchFolder(L"install");
    ProcessOptions options = LauncherRunOptions(L"-s1", temp_, temp_ + L"\\report.txt", std::move(env));
    options.timeoutMs = 20000;
    outcome_ = RunProcess(options);
    EXPECT_FALSE(outcome_.timedOut);
    EXPECT_EQ(outcome_.exitCode, c.exitCode);
    EXPECT_FALSE(FolderExists(WorkFolder()));
  }
}

// A setup that ends with an exception status crashed: unless it reported a code first, the run
// failed. Its own ordinary exit status still counts for nothing.
TEST_F(InstallRun, SetupThatCrashesWithoutACodeEndsWith1001) {
  const std::wstring accessViolation = std::to_wstring(0xC0000005u);
  const struct {
    const char* name;
    const wchar_t* args;
    std::wstring codes;
    std::wstring exitStatus;
    DWORD exitCode;
    std::size_t boxes;
  } cases[] = {
      {"crash, silent", L"-s1", L"none", accessViolation, 1001, 0},
      {"crash, interactive", L"", L"none", accessViolation, 1001, 1},
      {"stack overflow, silent", L"-s1", L"none", std::to_wstring(0xC00000FDu), 1001, 0},
      {"crash after posting a code", L"-s1", L"5", accessViolation, 5, 0},
      {"ordinary failure status, no code", L"-s1", L"none", L"1603", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.args, {{L"STANDIN_SETUP_CODES", c.codes}, {L"STANDIN_SETUP_EXIT", c.exitStatus}});
    EXPECT_FALSE(outcome_.timedOut);
    EXPECT_EQ(outcome_.exitCode, c.exitCode);
    ASSERT_EQ(outcome_.boxes.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(outcome_.boxes[0].text, L"Installation failed.");
    }
    EXPECT_FALSE(report_.empty()) << "the setup ran";
    EXPECT_FALSE(FolderExists(WorkFolder())) << "the work folder is deleted after the run";
  }
}

TEST_F(InstallRun, SentCodeAloneIsTheExitCode) {
  Run(L"-s1", {{L"STANDIN_SETUP_SEND", L"1024:9"}, {L"STANDIN_SETUP_CODES", L"none"}});
  EXPECT_FALSE(outcome_.timedOut);
  EXPECT_EQ(outcome_.exitCode, 9u);
}

struct MarkerCase {
  const wchar_t* args;
  bool keyExists;
  bool km;
  bool customerType;
  DWORD customerTypeValue;
};

TEST_F(InstallRun, DriverModeMarkersAfterTheSetupRun) {
  const MarkerCase cases[] = {
      {L"-s1 -KM", true, true, false, 0},
      {L"-s1 -km -mode 7", true, true, true, 7},
      {L"-s1 -KM -mode", true, true, true, 0},
      {L"-s1 -KM -mode-1", true, true, true, 0xFFFFFFFFu},
      {L"-s1 -KM -mode5 -mode6", true, true, true, 5},
      {L"-s1 -mode3", true, false, false, 0},
      {L"-s1 -Km -mode3", true, false, false, 0},
      {L"-s1 -KM -mode2", false, false, false, 0},
  };
  for (const MarkerCase& c : cases) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey);
    if (c.keyExists) CreateRegistryKey(HKEY_LOCAL_MACHINE, kKernelKey);
    Run(c.args);
    EXPECT_EQ(outcome_.exitCode, 0u) << Utf8(c.args);
    DWORD value = 0;
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", value), c.km) << Utf8(c.args);
    if (c.km) {
      EXPECT_EQ(value, 1u) << Utf8(c.args);
    }
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kKernelKey, L"CustomerType", value), c.customerType)
        << Utf8(c.args);
    if (c.customerType) {
      EXPECT_EQ(value, c.customerTypeValue) << Utf8(c.args);
    }
    EXPECT_EQ(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKernelKey), c.keyExists) << "the key is never created";
  }
}

TEST_F(InstallRun, InteractiveAndSilentUninstallRunTheSameFlow) {
  for (const wchar_t* args : {L"", L"-u1"}) {
    Run(args, {{L"STANDIN_SETUP_CODES", L"5"}});
    EXPECT_EQ(outcome_.exitCode, 5u) << Utf8(args);
    EXPECT_TRUE(outcome_.boxes.empty()) << Utf8(args);
    EXPECT_EQ(First(report_, "ports_format"), "ok") << Utf8(args);
    EXPECT_FALSE(FolderExists(WorkFolder())) << Utf8(args);
  }
}

}  // namespace
