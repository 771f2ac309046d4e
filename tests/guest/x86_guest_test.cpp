// Runs of the shipped 32-bit launcher that only a 32-bit Wine can make: built into the 32-bit
// test program, run by scripts/test-x86-guest.sh in a qemu guest beside a selection of the Wine
// suite.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "launcher_version.h"
#include "registry_fixture.h"

static_assert(sizeof(void*) == 4, "the guest lane's tests are built for 32-bit x86 only");

namespace {

const wchar_t kKernelKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";
const wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\PQVirtualPortDriverSetup.exe";
const wchar_t kTitle[] = L"" LAUNCHER_TITLE_TEXT;
const wchar_t kEmulatorPort[] = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\9100";
const wchar_t kUsbPrinter[] = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_3a51&Pid_0202\\GUEST9100";

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto isWow64Process =
      reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  return isWow64Process != nullptr && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

TEST(X86Guest, LauncherUnderTestIsThe32BitProduct) {
  const std::string image = ReadFileBytes(LauncherExe());
  ASSERT_GT(image.size(), 0x200u) << Utf8(LauncherExe());
  const auto peOffset = *reinterpret_cast<const std::uint32_t*>(image.data() + 0x3C);
  ASSERT_LT(peOffset + 6u, image.size());
  EXPECT_EQ(image.compare(peOffset, 4, std::string("PE\0\0", 4)), 0);
  EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(image.data() + peOffset + 4), IMAGE_FILE_MACHINE_I386);
  // The lane is there for the branch a 32-bit Windows takes; a WoW64 guest would not show it.
  if (std::getenv("LAUNCHER_EXPECT_NO_WOW64") != nullptr) {
    EXPECT_FALSE(RunsUnderWow64());
  }
}

// One silent kernel-mode install with an emulator port and a USB printer in the registry: the
// settings file the setup found, the code it posted through the control window, the markers.
class X86GuestInstall : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEmulatorPort);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUsbPrinter);
  }
};

TEST_F(X86GuestInstall, KernelModeInstallWithPortsFixture) {
  const std::wstring emulatorId = std::wstring(L"UMDF\\VantrelPortEmulator") + L'\0' + L'\0';
  SetRegistryValue(HKEY_LOCAL_MACHINE, kEmulatorPort, L"HardwareID", REG_MULTI_SZ, emulatorId.c_str(),
                   static_cast<DWORD>(emulatorId.size() * sizeof(wchar_t)));
  SetRegistryString(HKEY_LOCAL_MACHINE, kEmulatorPort, L"Driver", L"{4d36e978-e325-11ce-bfc1-08002be10318}\\0007");
  const std::wstring parameters = std::wstring(kEmulatorPort) + L"\\Device Parameters";
  SetRegistryString(HKEY_LOCAL_MACHINE, parameters, L"PortName", L"COM5");
  SetRegistryDword(HKEY_LOCAL_MACHINE, parameters, L"VtrPQ", 1);
  SetRegistryDword(HKEY_LOCAL_MACHINE, parameters, L"VtrReadIntervalTimeout", 0xFFFFFFFFu);
  SetRegistryString(HKEY_LOCAL_MACHINE, parameters, L"VtrID", L"guest,1");
  const std::wstring printer = std::wstring(kUsbPrinter) + L"\\Device Parameters";
  SetRegistryDword(HKEY_LOCAL_MACHINE, printer, L"VtrCuIndex", 2);
  SetRegistryString(HKEY_LOCAL_MACHINE, printer, L"VtrCOMPortForPQ", L"COM3");
  SetRegistryDword(HKEY_LOCAL_MACHINE, printer, L"VtrEnabledPortPQ", 1);
  CreateRegistryKey(HKEY_LOCAL_MACHINE, kKernelKey);

  const std::wstring temp = FreshScratchFolder(L"x86-install");
  const ProcessOutcome outcome = RunProcess(LauncherRunOptions(L"-s1 -KM -mode3", temp, temp + L"\\report.txt",
                                                               {{L"STANDIN_SETUP_CODES", L"3010"}}));
  ASSERT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 3010u);
  EXPECT_TRUE(outcome.boxes.empty());

  const Report report = ReadReport(temp + L"\\report.txt");
  ASSERT_FALSE(report.empty()) << "the setup did not run";
  // The setup's own path, its options, and the handshake naming a window handle in decimal; the
  // 3010 above came back through that window.
  const std::string commandLine = First(report, "command_line");
  const std::string setupPath = "\"" + Utf8(LauncherWorkFolder()) + "\\setup.exe\" ";
  EXPECT_EQ(std::regex_replace(commandLine, std::regex("/W32:-?[0-9]+:1024"), "/W32:N:1024"),
            setupPath + "/clone_wait /hide_progress -l0x0409 \"/W32:N:1024 -s1 -KM -mode3\"");
  EXPECT_EQ(FromHex(First(report, "ports_dat")),
            "[PORTS]\r\n2=0,COM3\r\n"
            "[PQVPD]\r\nCOM5=9100,0007,0,0,0,0,1,0,0,0,guest,1,-1,0,0,0,0,0,0,0\r\n");
  EXPECT_EQ(First(report, "ports_format"), "ok");

  DWORD value = 0;
  EXPECT_TRUE(ReadRegistryDword(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", value));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(ReadRegistryDword(HKEY_LOCAL_MACHINE, kKernelKey, L"CustomerType", value));
  EXPECT_EQ(value, 3u);
  EXPECT_FALSE(FolderExists(LauncherWorkFolder()));
}

// While one launcher waits for its setup, another is refused (101); a port conflict found in
// the same run replaces that code (106). The first run is not disturbed and ends normally.
TEST(X86GuestRefusal, SecondInstanceAndPortConflict) {
  const std::wstring firstTemp = FreshScratchFolder(L"x86-first");
  RunningProcess first;
  ASSERT_TRUE(StartProcess(LauncherRunOptions(L"-s1", firstTemp, firstTemp + L"\\report.txt",
                                              {{L"STANDIN_SETUP_SLEEP_MS", L"20000"}}),
                           first));
  // The first launcher holds its mark once its setup is running.
  for (int i = 0; i < 1200 && !FileExists(firstTemp + L"\\report.txt"); ++i) Sleep(50);
  ASSERT_TRUE(FileExists(firstTemp + L"\\report.txt"));

  const struct {
    const wchar_t* args;
    DWORD exitCode;
  } cases[] = {{L"-s1", 101}, {L"-s1 -PQ:COM3 -WV:COM3", 106}};
  for (const auto& c : cases) {
    const std::wstring temp = FreshScratchFolder(L"x86-second");
    // The refused run writes nothing where the launchers work: the first run's folder stands as
    // it was, nothing is moved aside or added beside it.
    const std::vector<std::wstring> before = FolderEntries(SystemTempFolder());
    const ProcessOutcome outcome = RunProcess(LauncherRunOptions(c.args, temp, temp + L"\\report.txt"));
    EXPECT_FALSE(outcome.timedOut) << Utf8(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << Utf8(c.args);
    EXPECT_TRUE(outcome.boxes.empty()) << Utf8(c.args);
    EXPECT_FALSE(FileExists(temp + L"\\report.txt")) << Utf8(c.args);
    EXPECT_EQ(FolderEntries(SystemTempFolder()), before) << Utf8(c.args);
    EXPECT_TRUE(FolderExists(LauncherWorkFolder())) << Utf8(c.args);
  }

  const ProcessOutcome firstOutcome = WaitForOutcome(first, 120000);
  EXPECT_FALSE(firstOutcome.timedOut);
  EXPECT_EQ(firstOutcome.exitCode, 0u);
  EXPECT_FALSE(FolderExists(LauncherWorkFolder()));
}

// -u3: the cleanup library's entry called from 32-bit code, then the port-emulator setup of the
// system's word size: VPESetup32.exe on a 32-bit Windows, the branch a 64-bit run never takes.
TEST(X86GuestCleanup, CallsTheEntryAndRunsTheSetupOfTheSystemsWordSize) {
  const std::wstring temp = FreshScratchFolder(L"x86-cleanup-temp");
  const std::wstring logs = FreshScratchFolder(L"x86-cleanup-logs");
  const ProcessOutcome outcome = RunProcess(CleanupRunOptions(temp, logs));

  ASSERT_TRUE(outcome.started);
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty());
  const std::wstring workFolder = LauncherWorkFolder();
  const std::vector<std::string> calls = ReadLines(logs + L"\\cleanup.log");
  ASSERT_EQ(calls.size(), 1u);
  const std::string expectedCall = "RCVCLN_UninstPQCOMUSB|" + Utf8(workFolder) + "\\PQCOMUSBCLN.dll";
  EXPECT_EQ(_stricmp(calls[0].c_str(), expectedCall.c_str()), 0) << calls[0];
  const std::string setup = RunsUnderWow64() ? "VPESetup64.exe|/9" : "VPESetup32.exe|/9";
  EXPECT_EQ(ReadLines(logs + L"\\emulator.log"), std::vector<std::string>{setup});
  EXPECT_FALSE(FolderExists(workFolder));
}

// An interactive failure shows its box in the user's language; the box is read and closed, and
// the run then ends with its code. LAUNCHER_TEST_LANGUAGE names the test process's language
// (unset: English).
TEST(X86GuestLanguage, InteractiveFailureBoxIsInTheUsersLanguage) {
  const char* language = std::getenv("LAUNCHER_TEST_LANGUAGE");
  const bool japanese = language != nullptr && std::strcmp(language, "ja") == 0;
  if (language != nullptr && !japanese && std::strcmp(language, "en") != 0) {
    GTEST_SKIP() << "English and Japanese only";
  }
  SetRegistryString(HKEY_CURRENT_USER, kAppDefaults, L"Version", L"nt40");
  const std::wstring temp = FreshScratchFolder(L"x86-language");
  const ProcessOutcome outcome = RunProcess(LauncherRunOptions(L"", temp, temp + L"\\report.txt"));
  DeleteRegistryTree(HKEY_CURRENT_USER, kAppDefaults);

  ASSERT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 102u);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].caption, kTitle);
  EXPECT_EQ(outcome.boxes[0].text, japanese ? L"サポート対象外のOSの為、インストールできません。\r\nインストールを中止します。"
                                            : L"This operating system is not supported.\r\nInstallation canceled.");
  EXPECT_FALSE(FileExists(temp + L"\\report.txt"));
}

}  // namespace
