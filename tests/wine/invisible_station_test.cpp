// Runs of the built launcher on a window station no one sees, as a deployment tool's or a
// service's in session 0: every run ends promptly with its exit code and shows no box, since a
// box there would wait for an OK that never comes.
#include <gtest/gtest.h>

#include "launcher_process.h"
#include "registry_fixture.h"

namespace {

const wchar_t kKernelKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";
const wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\PQVirtualPortDriverSetup.exe";
const wchar_t kStation[] = L"PqUnseenStation";
const wchar_t kDesktop[] = L"PqUnseenDesktop";

class InvisibleStation : public ::testing::Test {
 protected:
  // A window station besides the visible one, and a desktop on it (a desktop is made on the
  // caller's current station). Both stay open for the test program's life.
  static void SetUpTestSuite() {
    station_ = CreateWindowStationW(kStation, 0, WINSTA_ALL_ACCESS, nullptr);
    if (station_ == nullptr) return;
    const HWINSTA own = GetProcessWindowStation();
    if (SetProcessWindowStation(station_)) {
      desktop_ = CreateDesktopW(kDesktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
      SetProcessWindowStation(own);
    }
  }
  void SetUp() override {
    ASSERT_NE(station_, nullptr) << "CreateWindowStationW failed";
    ASSERT_NE(desktop_, nullptr) << "CreateDesktopW failed";
    // What the launcher relies on: a station other than the visible one says so.
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetUserObjectInformationW(station_, UOI_FLAGS, &flags, sizeof flags, &needed));
    ASSERT_EQ(flags.dwFlags & WSF_VISIBLE, 0u);
    Clear();
  }
  void TearDown() override { Clear(); }
  static void Clear() {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey);
    DeleteRegistryTree(HKEY_CURRENT_USER, kAppDefaults);
  }

  // One launcher run on the unseen desktop, its boxes looked for there; a box would hold the run
  // until the time-out.
  ProcessOutcome RunUnseen(const std::wstring& args) {
    temp_ = FreshScratchFolder(L"unseen");
    ProcessOptions options = LauncherRunOptions(args, temp_, temp_ + L"\\report.txt");
    options.desktop = std::wstring(kStation) + L"\\" + kDesktop;
    options.boxDesktop = desktop_;
    options.timeoutMs = 30000;
    return RunProcess(options);
  }
  bool SetupRan() const { return FileExists(temp_ + L"\\report.txt"); }

  static HWINSTA station_;
  static HDESK desktop_;
  std::wstring temp_;
};

HWINSTA InvisibleStation::station_ = nullptr;
HDESK InvisibleStation::desktop_ = nullptr;

enum class Arrange { kNothing, kKernelModeInstalled, kOldOs };

struct UnseenCase {
  const char* name;
  Arrange arrange;
  const wchar_t* args;
  DWORD exitCode;
};

TEST_F(InvisibleStation, RunsEndWithTheirCodeAndNoBox) {
  const UnseenCase cases[] = {
      // Boxed in every mode on a visible station.
      {"driver-mode conflict, silent", Arrange::kKernelModeInstalled, L"-s1", 103},
      {"driver-mode conflict, interactive", Arrange::kKernelModeInstalled, L"", 103},
      // Boxed in an interactive run on a visible station.
      {"unsupported system, interactive", Arrange::kOldOs, L"", 102},
      // Nothing to show: the install itself runs there as anywhere.
      {"interactive install", Arrange::kNothing, L"", 0},
      {"silent install", Arrange::kNothing, L"-s1", 0},
  };
  for (const UnseenCase& c : cases) {
    Clear();
    const DWORD zero = 0;
    if (c.arrange == Arrange::kKernelModeInstalled) {
      SetRegistryValue(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", REG_DWORD, &zero, 4);
    } else if (c.arrange == Arrange::kOldOs) {
      SetRegistryString(HKEY_CURRENT_USER, kAppDefaults, L"Version", L"nt40");
    }
    const ProcessOutcome outcome = RunUnseen(c.args);
    ASSERT_TRUE(outcome.started) << c.name;
    EXPECT_FALSE(outcome.timedOut) << c.name;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
    EXPECT_TRUE(outcome.boxes.empty()) << c.name << ": " << outcome.boxes.size() << " box(es), the first "
                                       << (outcome.boxes.empty() ? "" : Utf8(outcome.boxes[0].text));
    EXPECT_EQ(SetupRan(), c.exitCode == 0) << c.name;
  }
}

}  // namespace
