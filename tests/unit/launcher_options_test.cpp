// Tests of the option scans: install mode, kernel mode, port options, the number rule.
#include <gtest/gtest.h>

#include <climits>

#include "setup/launcher_options.h"

namespace {

// Checks how an argument string turns into an install mode, a kernel-mode flag, a number and two
// port codes, mainly through tables of inputs and expected results. A loop calls the function
// under test once per row and prints the input text when a row fails. The functions are called
// directly, with no window or setup program, and the tests share no state, so their order does not
// matter. ParsePortOptions is told the mode by its caller, so its tests pass one instead of
// deriving it from the arguments.
struct ModeCase {
  const wchar_t* args;
  // The whole identifier counts: 0x0C04 and 0x1004 have the same low ten bits as 0x0404, yet their
  // rows expect -l0x0409.
  std::uint16_t langId;
  InstallMode mode;
  const wchar_t* setupOptions;
};

// -u3 wins over -s1, and -s1 over -u1, wherever they stand: "-u1 -s1" is a silent install. Options
// are found inside longer text too, so "-s10" and "x-s1" match, but "-s 1" does not.
TEST(ParseInstallMode, ChoosesModeAndSetupOptions) {
  const ModeCase cases[] = {
      {L"", 0x0409, InstallMode::Interactive, L"/clone_wait"},
      {L"-KM", 0x0411, InstallMode::Interactive, L"/clone_wait"},
      {L"-s1", 0x0409, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"-S1", 0x0804, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0804"},
      {L"-S1", 0x0C04, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"-s1", 0x1004, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"-s1", 0x0404, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0404"},
      {L"-s1", 0x0411, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0411"},
      {L"-u1", 0x0407, InstallMode::SilentUninstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"-U1", 0x0411, InstallMode::SilentUninstall, L"/clone_wait /hide_progress -l0x0411"},
      {L"-s1 -u1", 0x0409, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"-u1 -s1", 0x0409, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"-u1 -U3", 0x0409, InstallMode::Cleanup, L""},
      {L"-s1 -u3", 0x0411, InstallMode::Cleanup, L""},
      {L"-s10", 0x0409, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"x-s1", 0x0409, InstallMode::SilentInstall, L"/clone_wait /hide_progress -l0x0409"},
      {L"\"C:\\a-u3b\\x\"", 0x0409, InstallMode::Cleanup, L""},
      {L"-s 1 -Su1 -U 3", 0x0409, InstallMode::Interactive, L"/clone_wait"},
  };
  for (const ModeCase& c : cases) {
    // Needs to be new for each row: cleanup does not write it, so a shared string would still hold
    // the previous row's options.
    std::wstring setupOptions;
    EXPECT_EQ(ParseInstallMode(c.args, c.langId, setupOptions), c.mode) << c.args;
    EXPECT_EQ(setupOptions, c.setupOptions) << c.args;
  }
}

TEST(ParseInstallMode, CleanupLeavesEarlierOptionsUntouched) {
  std::wstring setupOptions = L"kept";
  EXPECT_EQ(ParseInstallMode(L"-U3", 0x0409, setupOptions), InstallMode::Cleanup);
  EXPECT_EQ(setupOptions, L"kept");
  // The old text is replaced, not extended.
  EXPECT_EQ(ParseInstallMode(L"", 0x0409, setupOptions), InstallMode::Interactive);
  EXPECT_EQ(setupOptions, L"/clone_wait");
}

// Both letters must have the same case, and the dash is part of the match; text after it, as in
// "-kmx", does no harm.
TEST(HasKernelModeOption, OnlyTheTwoExactForms) {
  EXPECT_TRUE(HasKernelModeOption(L"-KM"));
  EXPECT_TRUE(HasKernelModeOption(L"-s1 -km"));
  EXPECT_TRUE(HasKernelModeOption(L"-kmx"));
  EXPECT_FALSE(HasKernelModeOption(L"-Km"));
  EXPECT_FALSE(HasKernelModeOption(L"-kM"));
  EXPECT_FALSE(HasKernelModeOption(L""));
  EXPECT_FALSE(HasKernelModeOption(L"KM km"));
}

struct NumberCase {
  const wchar_t* text;
  std::int32_t value;
};

// Leading white space and one sign are accepted, reading stops at the first non-digit, no digits
// give 0, and values outside 32 bits are clamped to the nearer limit.
TEST(ReadNumber, FollowsTheReadingRule) {
  const NumberCase cases[] = {
      {L"", 0},
      {L"x3", 0},
      {L"3", 3},
      {L"03", 3},
      {L"+3", 3},
      {L"-1", -1},
      {L" \t\r\n7", 7},
      {L"- 7", 0},
      {L"+", 0},
      {L"12abc", 12},
      {L"3,", 3},
      {L"2147483647", INT_MAX},
      {L"2147483648", INT_MAX},
      {L"-2147483648", INT_MIN},
      {L"-2147483649", INT_MIN},
      {L"99999999999999999999999999", INT_MAX},
      {L"-99999999999999999999999999", INT_MIN},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ReadNumber(c.text, std::wcslen(c.text)), c.value) << c.text;
  }
}

TEST(ReadNumber, StopsAtTheGivenLength) {
  const wchar_t text[] = L"1234";
  EXPECT_EQ(ReadNumber(text, 2), 12);
  EXPECT_EQ(ReadNumber(text, 0), 0);
}

struct PortCase {
  const wchar_t* args;
  // COMn is n and LPTn is 32 + n, so COM32 is 32 and LPT8 is 40; 0 means no usable port was read.
  PortCode printer;
  PortCode display;
};

TEST(ParsePortOptions, ReadsSilentInstallPorts) {
  // Of two COM forms the first decides even when out of range: COM40 then COM5 gives 0. 4294967299
  // is 2^32 + 3 and would wrap to 3 in 32 bits; clamped, it is out of range and gives 0.
  const PortCase cases[] = {
      {L"-s1", 0, 0},
      {L"-s1 -PQ:COM3 -WV:COM3", 3, 3},
      {L"-s1 -PQ:LPT2 -WV:LPT2", 34, 34},
      {L"-s1 -WV:COM2", 0, 2},
      {L"-s1 -PQ:COM33 -WV:COM1", 0, 1},
      {L"-s1 -PQ:COM32 -WV:LPT8", 32, 40},
      {L"-s1 -PQ:COM0 -WV:LPT0", 0, 0},
      {L"-s1 -PQ:COM1 -WV:LPT1", 1, 33},
      {L"-s1 -PQ:COM3 -PQ:LPT1", 33, 0},
      {L"-s1 -PQ:COM3 -PQ:LPT9", 3, 0},
      {L"-s1 -PQ:LPT9 -PQ:COM3", 3, 0},
      {L"-s1 -PQ:COM 3 -WV:COM3", 0, 3},
      {L"-s1 -PQ:COM03", 3, 0},
      {L"-s1 -PQ:COM+3", 3, 0},
      {L"-s1 -PQ:COM3,", 3, 0},
      {L"-s1 -PQ:COM-3", 0, 0},
      {L"-s1 -PQ:COM4 -PQ:COM5", 4, 0},
      {L"-s1 -PQ:COM40 -PQ:COM5", 0, 0},
      {L"-s1 -PQ:COM3\t-WV:COM4", 3, 4},
      {L"-s1 -PQ:COM\t3", 3, 0},
      {L"-s1 -PQ:COM4294967299", 0, 0},
      {L"-s1 -PQ:COM-4294967295", 0, 0},
      {L"-s1 -pq:com3 -WV:com3", 0, 0},
      {L"-s1 -PQ:COM", 0, 0},
  };
  for (const PortCase& c : cases) {
    // -1 is not an expected result in any row, so an output left unwritten fails.
    PortCode printer = -1;
    PortCode display = -1;
    ParsePortOptions(c.args, InstallMode::SilentInstall, printer, display);
    EXPECT_EQ(printer, c.printer) << c.args;
    EXPECT_EQ(display, c.display) << c.args;
  }
}

TEST(ParsePortOptions, NothingIsReadOutsideSilentInstall) {
  for (InstallMode mode : {InstallMode::Interactive, InstallMode::SilentUninstall, InstallMode::Cleanup}) {
    PortCode printer = -1;
    PortCode display = -1;
    ParsePortOptions(L"-u1 -PQ:COM3 -WV:COM3", mode, printer, display);
    EXPECT_EQ(printer, 0);
    EXPECT_EQ(display, 0);
  }
}

}  // namespace
