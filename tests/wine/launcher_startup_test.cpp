// The built launcher's start-up checks and its ending, end to end under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher_process.h"
#include "launcher_version.h"
#include "registry_fixture.h"

namespace {

const wchar_t kKernelKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";
const wchar_t kUserKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VantrelPEService";
// Wine applies settings under AppDefaults only to the program file the key is named after, so a
// Windows version set here leaves other programs alone.
const wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\PQVirtualPortDriverSetup.exe";
// Joining the macro's text to a wide literal makes the whole title wide, as the captions it is
// compared with are.
const wchar_t kTitle[] = L"" LAUNCHER_TITLE_TEXT;
// Compared with the whole box text, line break included. It is also the text expected for the
// languages without a translation of their own.
const wchar_t kConflictEnglish[] =
    L"Vantrel Virtual Port Driver with different operation mode is installed.\r\n"
    L"First, uninstall the Vantrel Virtual Port Driver with a different operation mode.";

class LauncherStartup : public ::testing::Test {
 protected:
  void SetUp() override { ClearDriverKeys(); }
  // The version setting has to go as well: left behind, it would make later launcher runs end with
  // 102.
  void TearDown() override {
    ClearDriverKeys();
    DeleteRegistryTree(HKEY_CURRENT_USER, kAppDefaults);
  }
  static void ClearDriverKeys() {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKernelKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUserKey);
  }

  // One launcher run in its own temp folder; the stand-in setup reports into it.
  ProcessOutcome Run(const std::wstring& args, std::vector<std::pair<std::wstring, std::wstring>> env = {}) {
    // Emptying the folder also removes the previous run's report, which would otherwise make
    // SetupRan true for a run that was refused.
    temp_ = FreshScratchFolder(L"startup");
    return RunProcess(LauncherRunOptions(args, temp_, temp_ + L"\\report.txt", std::move(env)));
  }
  bool SetupRan() const { return FileExists(temp_ + L"\\report.txt"); }

  std::wstring temp_;
};

enum KeyState { kNoKeys, kKernelKeyOnly, kKmDwordZero, kKmLongString, kUserKeyOnly, kBothWithKm };

// Only adds keys and removes none, so the caller clears the old ones first.
void Arrange(KeyState state) {
  const DWORD zero = 0;
  switch (state) {
    case kNoKeys: break;
    case kKernelKeyOnly: CreateRegistryKey(HKEY_LOCAL_MACHINE, kKernelKey); break;
    case kKmDwordZero: SetRegistryValue(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", REG_DWORD, &zero, 4); break;
    // "1" and its terminating null are two UTF-16 units, the size of a DWORD. The case expects the
    // value to count although its type is a string.
    case kKmLongString: SetRegistryString(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", L"1"); break;  // 4 bytes
    case kUserKeyOnly: CreateRegistryKey(HKEY_LOCAL_MACHINE, kUserKey); break;
    case kBothWithKm:
      SetRegistryValue(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", REG_DWORD, &zero, 4);
      CreateRegistryKey(HKEY_LOCAL_MACHINE, kUserKey);
      break;
  }
}

struct ConflictCase {
  const char* name;
  KeyState keys;
  const wchar_t* args;
  DWORD exitCode;
};

TEST_F(LauncherStartup, DriverModeConflictIsBoxedInEveryMode) {
  // The presence of KM counts, not its value: with a DWORD 0, "-s1" ends with 103 while "-s1 -km"
  // installs. The user-mode key takes precedence: with both keys, "-s1" installs and "-s1 -KM"
  // ends with 103. A kernel key without KM blocks nothing.
  const ConflictCase cases[] = {
      {"nothing installed, user mode", kNoKeys, L"-s1", 0},
      {"nothing installed, kernel mode", kNoKeys, L"-s1 -KM", 0},
      {"kernel key without KM", kKernelKeyOnly, L"-s1", 0},
      {"KM DWORD 0, interactive", kKmDwordZero, L"", 103},
      {"KM DWORD 0, silent", kKmDwordZero, L"-s1", 103},
      {"KM DWORD 0, silent uninstall", kKmDwordZero, L"-u1", 103},
      {"KM DWORD 0, kernel mode asked", kKmDwordZero, L"-s1 -km", 0},
      {"KM 4-byte string counts", kKmLongString, L"-s1", 103},
      {"user-mode driver, kernel mode asked", kUserKeyOnly, L"-s1 -KM", 103},
      {"user-mode driver, user mode", kUserKeyOnly, L"-s1", 0},
      {"both keys: user mode wins", kBothWithKm, L"-s1", 0},
      {"both keys, kernel mode asked", kBothWithKm, L"-s1 -KM", 103},
  };
  for (const ConflictCase& c : cases) {
    // Without this, the keys of the previous row would still be there and turn, for example, a
    // user-key row into a both-keys row.
    ClearDriverKeys();
    Arrange(c.keys);
    const ProcessOutcome outcome = Run(c.args);
    ASSERT_TRUE(outcome.started) << c.name;
    EXPECT_FALSE(outcome.timedOut) << c.name;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
    if (c.exitCode == 103) {
      // An assertion, since the next lines index boxes[0] and must not run on an empty list.
      ASSERT_EQ(outcome.boxes.size(), 1u) << c.name;
      EXPECT_EQ(outcome.boxes[0].caption, kTitle) << c.name;
      EXPECT_EQ(outcome.boxes[0].text, kConflictEnglish) << c.name;
      EXPECT_FALSE(SetupRan()) << c.name;
    } else {
      EXPECT_TRUE(outcome.boxes.empty()) << c.name;
      EXPECT_TRUE(SetupRan()) << c.name;
    }
  }
}

TEST_F(LauncherStartup, KmLongerThanFourBytesDoesNotCount) {
  // The counterpart of the 4-byte string case: "yes" and its null are four UTF-16 units, 8 bytes,
  // so the run installs instead of ending with 103.
  SetRegistryString(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", L"yes");  // 8 bytes: ERROR_MORE_DATA
  const ProcessOutcome outcome = Run(L"-s1");
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty());
}

TEST_F(LauncherStartup, OldOsIsBoxedOnlyWhenInteractive) {
  // Makes Wine report Windows NT 4.0 to the launcher. The setting stays for both runs below, and
  // TearDown removes it.
  SetRegistryString(HKEY_CURRENT_USER, kAppDefaults, L"Version", L"nt40");
  ProcessOutcome interactive = Run(L"");
  EXPECT_EQ(interactive.exitCode, 102u);
  ASSERT_EQ(interactive.boxes.size(), 1u);
  EXPECT_EQ(interactive.boxes[0].caption, kTitle);
  EXPECT_EQ(interactive.boxes[0].text, L"This operating system is not supported.\r\nInstallation canceled.");
  ProcessOutcome silent = Run(L"-s1");
  EXPECT_EQ(silent.exitCode, 102u);
  EXPECT_TRUE(silent.boxes.empty());
  // Looks at the silent run's folder only, because the second Run emptied the first one's.
  EXPECT_FALSE(SetupRan());
}

TEST_F(LauncherStartup, PortConflictsEndSilentInstallsWithoutBox) {
  // The same port after -PQ and -WV gives 106. A -WV without any -PQ gives 107, and so does
  // "-PQ:COM 3", where the space keeps the port from being taken as COM3. The last row has the
  // same clash as the first but uninstalls, and runs through.
  struct { const wchar_t* args; DWORD exitCode; } cases[] = {
      {L"-s1 -PQ:COM3 -WV:COM3", 106},
      {L"-s1 -PQ:LPT2 -WV:LPT2", 106},
      {L"-s1 -WV:COM3", 107},
      {L"-s1 -PQ:COM 3 -WV:COM3", 107},
      {L"-s1 -PQ:COM1 -WV:LPT1", 0},
      {L"-u1 -PQ:COM3 -WV:COM3", 0},
  };
  for (const auto& c : cases) {
    const ProcessOutcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << Utf8(c.args);
    EXPECT_TRUE(outcome.boxes.empty()) << Utf8(c.args);
    EXPECT_EQ(SetupRan(), c.exitCode == 0) << Utf8(c.args);
    // Nothing is written before every check has passed.
    if (c.exitCode != 0) {
      // The work folder has the same path for every run, so this holds only if no earlier run left
      // it behind.
      EXPECT_FALSE(FolderExists(LauncherWorkFolder())) << Utf8(c.args);
    }
  }
}

TEST_F(LauncherStartup, SecondInstanceIsRefused) {
  // The first launcher needs a folder of its own, because each Run below empties "startup" while
  // this one is still going.
  const std::wstring firstTemp = FreshScratchFolder(L"first-instance");
  const ProcessOptions first =
      LauncherRunOptions(L"-s1", firstTemp, firstTemp + L"\\report.txt", {{L"STANDIN_SETUP_SLEEP_MS", L"6000"}});
  RunningProcess running;
  // The setup's 6 seconds of sleep are the time in which the three runs below must all meet the
  // first launcher.
  ASSERT_TRUE(StartProcess(first, running));
  // The first launcher holds its mark once its setup is running.
  for (int i = 0; i < 300 && !FileExists(firstTemp + L"\\report.txt"); ++i) Sleep(50);
  // The loop above gives up after 300 waits of 50 ms, about 15 seconds, so the report may still be
  // missing here.
  ASSERT_TRUE(FileExists(firstTemp + L"\\report.txt"));

  const ProcessOutcome interactive = Run(L"");
  EXPECT_EQ(interactive.exitCode, 101u);
  ASSERT_EQ(interactive.boxes.size(), 1u);
  EXPECT_EQ(interactive.boxes[0].text, L"This installer is already running.");
  EXPECT_FALSE(SetupRan());

  const ProcessOutcome silent = Run(L"-s1");
  EXPECT_EQ(silent.exitCode, 101u);
  EXPECT_TRUE(silent.boxes.empty());

  // Both refusals apply to this run, and 106 rather than 101 shows that the port check comes
  // before the instance check.
  const ProcessOutcome ports = Run(L"-s1 -PQ:COM3 -WV:COM3");
  EXPECT_EQ(ports.exitCode, 106u);
  EXPECT_TRUE(ports.boxes.empty());

  // Waiting here also closes the handles of the first launcher and makes sure it has ended before
  // the last run starts.
  const ProcessOutcome firstOutcome = WaitForOutcome(running, 60000);
  EXPECT_EQ(firstOutcome.exitCode, 0u);

  // Once the first has ended, its mark has gone with it.
  EXPECT_EQ(Run(L"-s1").exitCode, 0u);
}

// Has to equal the name the launcher uses. With another name, the rows that expect 0 would pass
// without testing anything.
const wchar_t kInstanceName[] = L"PQ Virtual Port Driver Installer";

// The SID in its "S-1-..." form, ready to follow "O:" in a descriptor string; empty on failure.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  // The call writes a TOKEN_USER followed by the SID it points to, so the buffer must outlive the
  // conversion. A SID takes at most 68 bytes, so 512 leave ample room.
  std::vector<BYTE> buffer(512);
  DWORD size = 0;
  std::wstring text;
  wchar_t* sid = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    text = sid;
    // The string was allocated by the conversion and is freed here, after its text has been
    // copied.
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// A mutex this test program makes at `name` with the descriptor `sddl`, as any other program of
// the user could; null when it could not.
HANDLE MutexWithDescriptor(const std::wstring& name, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
  // CreateMutexW opens a mutex that already exists and ignores the descriptor passed in. That one
  // could have another owner and access list, so it counts as a failure. GetLastError is read at
  // once, before another call can change it.
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    mutex = nullptr;
  }
  LocalFree(descriptor);
  return mutex;
}

// What stands at the instance name before the run.
enum class AtTheName {
  kNothing,
  kRunningLauncher,       // a first launcher, kept waiting by its setup
  kReadOnlyAdminMark,     // owned by Administrators, readable only: a launcher's mark as an
                          // unelevated run finds it (Wine's runs are always elevated)
  kUsersMutex,            // made by the user's program, the user its explicit owner
  kUsersDenyAllMutex,     // the same with an access list that lets no one in
  kEvent,                 // an object of another kind
  kLinkToAdminsMutex,     // a symbolic-link object at the name, leading to an Administrators'
                          // mutex of another name
};

// A symbolic-link object at `name` (a full object-manager path) leading to `target`, as anyone
// may create one where there is no private namespace; null when it could not be made.
HANDLE SymbolicLinkObject(const std::wstring& name, const std::wstring& target) {
  // These local types repeat the native layout field by field, because ntdll reads them directly.
  struct NtUnicodeString {
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
  };
  struct NtObjectAttributes {
    ULONG Length;
    HANDLE RootDirectory;
    NtUnicodeString* ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
  };
  using NtCreateSymbolicLinkObjectFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, NtObjectAttributes*, NtUnicodeString*);
  // Looked up by name at run time; if it is not there the function returns null and the calling
  // test stops at its assertion.
  const auto create = reinterpret_cast<NtCreateSymbolicLinkObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateSymbolicLinkObject")));
  if (create == nullptr) return nullptr;
  std::wstring nameText = name;
  std::wstring targetText = target;
  // Both lengths count bytes, not characters, and leave out the null: a name of 10 characters
  // gives 20. The structure only points at nameText, which therefore has to live until the call
  // below.
  NtUnicodeString objectName = {static_cast<USHORT>(nameText.size() * 2), static_cast<USHORT>(nameText.size() * 2),
                                &nameText[0]};
  NtUnicodeString targetName = {static_cast<USHORT>(targetText.size() * 2),
                                static_cast<USHORT>(targetText.size() * 2), &targetText[0]};
  NtObjectAttributes attributes = {sizeof attributes, nullptr, &objectName, 0x40 /* case-insensitive */, nullptr,
                                   nullptr};
  HANDLE link = nullptr;
  // A negative NTSTATUS means failure. The link is not permanent and disappears with its last
  // handle, so the caller keeps the handle open through the run.
  if (create(&link, 0xF0001 /* SYMBOLIC_LINK_ALL_ACCESS */, &attributes, &targetName) < 0) return nullptr;
  return link;
}

struct InstanceNameCase {
  const char* name;
  AtTheName atTheName;
  bool global;  // "Global\<name>" rather than the name in the session
  DWORD exitCode;
};

// Only another launcher's mark stops a run with 101; whatever anyone else put at the name does
// not keep the launcher from installing.
TEST_F(LauncherStartup, OnlyALaunchersMarkAtTheInstanceNameStopsTheRun) {
  const std::wstring user = CurrentUserSid();
  ASSERT_FALSE(user.empty());
  // The two rows that expect 101 are a real launcher and a mutex owned by Administrators. The
  // others put something at the same name and still expect an install, so neither the name being
  // taken nor being refused access may stop a run.
  const InstanceNameCase cases[] = {
      {"nothing at the name", AtTheName::kNothing, false, 0},
      {"a running launcher", AtTheName::kRunningLauncher, false, 101},
      {"an Administrators' mark this run may only read", AtTheName::kReadOnlyAdminMark, true, 101},
      {"the user's mutex in the session", AtTheName::kUsersMutex, false, 0},
      {"the user's mutex, Global", AtTheName::kUsersMutex, true, 0},
      {"the user's deny-all mutex in the session", AtTheName::kUsersDenyAllMutex, false, 0},
      {"the user's deny-all mutex, Global", AtTheName::kUsersDenyAllMutex, true, 0},
      {"an event in the session", AtTheName::kEvent, false, 0},
      {"an event, Global", AtTheName::kEvent, true, 0},
      {"a link to an Administrators' mutex, Global", AtTheName::kLinkToAdminsMutex, true, 0},
  };
  for (const InstanceNameCase& c : cases) {
    // "Global\" names an object shared by all sessions; without the prefix the name belongs to the
    // caller's session.
    const std::wstring objectName = (c.global ? L"Global\\" : L"") + std::wstring(kInstanceName);
    HANDLE squatter = nullptr;
    HANDLE decoy = nullptr;
    // Stays empty in every row but the running launcher's, which is how the end of the loop knows
    // whether to wait.
    RunningProcess first;
    switch (c.atTheName) {
      case AtTheName::kNothing: break;
      case AtTheName::kRunningLauncher: {
        const std::wstring firstTemp = FreshScratchFolder(L"first-instance");
        ASSERT_TRUE(StartProcess(LauncherRunOptions(L"-s1", firstTemp, firstTemp + L"\\report.txt",
                                                    {{L"STANDIN_SETUP_SLEEP_MS", L"6000"}}),
                                 first));
        // The first launcher holds its mark once its setup is running.
        for (int i = 0; i < 300 && !FileExists(firstTemp + L"\\report.txt"); ++i) Sleep(50);
        ASSERT_TRUE(FileExists(firstTemp + L"\\report.txt")) << c.name;
        break;
      }
      case AtTheName::kReadOnlyAdminMark:
        // In descriptor notation: owner Administrators (BA), and a protected access list that
        // grants everyone (WD) only the right to read the descriptor (RC). The owner can be seen,
        // but the mutex cannot be used.
        squatter = MutexWithDescriptor(objectName, L"O:BAD:P(A;;RC;;;WD)");
        break;
      case AtTheName::kUsersMutex:
        // The user is written as explicit owner, since an elevated process may otherwise create
        // objects owned by Administrators. Everyone has full access, so only the owner sets this
        // mutex apart from a launcher's mark.
        squatter = MutexWithDescriptor(objectName, L"O:" + user + L"D:(A;;GA;;;WD)");
        break;
      case AtTheName::kUsersDenyAllMutex:
        // "D:P" is a list without entries, which grants nobody access. Leaving the list out
        // altogether would do the opposite and let everyone in.
        squatter = MutexWithDescriptor(objectName, L"O:" + user + L"D:P");
        break;
      case AtTheName::kEvent:
        // Events and mutexes share one set of names, so asking for a mutex at this name fails
        // while the event exists.
        squatter = CreateEventW(nullptr, TRUE, FALSE, objectName.c_str());
        break;
      case AtTheName::kLinkToAdminsMutex:
        // What the launcher would open at the name: owned by Administrators, as its own mark is.
        decoy = MutexWithDescriptor(L"Global\\Some Administrators Mutex", L"O:BAD:(A;;GA;;;WD)");
        ASSERT_NE(decoy, nullptr) << c.name;
        // "\BaseNamedObjects\" is the object manager's own path for what Win32 calls "Global\", so
        // the link stands exactly at objectName.
        squatter = SymbolicLinkObject(L"\\BaseNamedObjects\\" + std::wstring(kInstanceName),
                                      L"\\BaseNamedObjects\\Some Administrators Mutex");
        ASSERT_NE(squatter, nullptr) << c.name;
        {
          // The link leads there: the name opens the Administrators' mutex.
          const HANDLE through = OpenMutexW(READ_CONTROL, FALSE, objectName.c_str());
          // Proves that the link works before the launcher meets it. With a link leading nowhere
          // the row would expect the same 0 without showing anything.
          ASSERT_NE(through, nullptr) << c.name;
          CloseHandle(through);
        }
        break;
    }
    if (c.atTheName != AtTheName::kNothing && c.atTheName != AtTheName::kRunningLauncher) {
      // A row whose object could not be made would otherwise run as if nothing stood at the name,
      // and the rows that expect 0 would pass.
      ASSERT_NE(squatter, nullptr) << c.name;
    }
    const ProcessOutcome outcome = Run(L"-s1");
    EXPECT_FALSE(outcome.timedOut) << c.name;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
    EXPECT_TRUE(outcome.boxes.empty()) << c.name;
    EXPECT_EQ(SetupRan(), c.exitCode == 0) << c.name;
    // The open handle kept the object alive during the run. It is closed before the next row,
    // which may need the same name and would find it taken.
    if (squatter != nullptr) CloseHandle(squatter);
    if (decoy != nullptr) CloseHandle(decoy);
    // Lets the first launcher finish and checks that the refused run did not disturb it; its mark
    // is then gone before the next row starts.
    if (first.info.hProcess != nullptr) EXPECT_EQ(WaitForOutcome(first, 60000).exitCode, 0u) << c.name;
  }
}

// Wine takes the user's language from the Unix locale when the test program starts, so each
// language runs as its own test process (see cmake/WineTests.cmake), which names it in
// LAUNCHER_TEST_LANGUAGE.
struct LanguageCase {
  const char* language;
  const wchar_t* conflictText;
  const char* languageOption;
};

// Returns a row of a static table, so the pointer stays valid. It is null when the variable is
// unset or names no row, and the test is then skipped. The zh_HK and de rows expect the English
// text and option.
const LanguageCase* CurrentLanguage() {
  static const LanguageCase cases[] = {
      {"ja",
       L"動作モードが違うVantrel Virtual Port Driverがインストールされています。\r\n"
       L"初めに動作モードが違うVantrel Virtual Port Driverをアンインストールしてください。",
       "-l0x0411"},
      {"zh_CN", L"已安装具有不同操作模式的Vantrel虚拟端口驱动程序。\r\n首先，以其他操作模式卸载Vantrel虚拟端口驱动程序。",
       "-l0x0804"},
      {"zh_TW", L"已安裝具有不同操作模式的Vantrel虛擬端口驅動程序。\r\n首先，以其他操作模式卸載Vantrel虛擬端口驅動程序。",
       "-l0x0404"},
      {"zh_HK", kConflictEnglish, "-l0x0409"},
      {"de", kConflictEnglish, "-l0x0409"},
  };
  const char* name = std::getenv("LAUNCHER_TEST_LANGUAGE");
  for (const LanguageCase& c : cases) {
    if (name != nullptr && std::strcmp(name, c.language) == 0) return &c;
  }
  return nullptr;
}

TEST_F(LauncherStartup, BoxesAndSetupOptionsFollowTheUsersLanguage) {
  const LanguageCase* language = CurrentLanguage();
  if (language == nullptr) GTEST_SKIP() << "runs in the per-language test processes";
  const DWORD zero = 0;
  // The driver-mode conflict is boxed even in a silent run, so "-s1" is enough to see the
  // translated text.
  SetRegistryValue(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", REG_DWORD, &zero, 4);
  const ProcessOutcome conflict = Run(L"-s1");
  EXPECT_EQ(conflict.exitCode, 103u);
  ASSERT_EQ(conflict.boxes.size(), 1u);
  EXPECT_EQ(conflict.boxes[0].caption, kTitle);
  EXPECT_EQ(conflict.boxes[0].text, language->conflictText);

  // With KM gone the next run passes the check and reaches the setup, whose command line shows the
  // language option.
  ClearDriverKeys();
  const ProcessOutcome install = Run(L"-s1");
  EXPECT_EQ(install.exitCode, 0u);
  const std::string commandLine = First(ReadReport(temp_ + L"\\report.txt"), "command_line");
  // The opening of the /W32 argument is part of the search, so the language option must come
  // directly before it, with nothing in between.
  EXPECT_NE(commandLine.find(std::string("/clone_wait /hide_progress ") + language->languageOption + " \"/W32:"),
            std::string::npos)
      << commandLine;
}

struct ExitCodeCase {
  const char* name;
  std::vector<std::pair<std::wstring, std::wstring>> env;
  DWORD exitCode;
};

// What the inner setup posts to the control window becomes the exit code.
TEST_F(LauncherStartup, ControlWindowRecordsTheExitCode) {
  // 74565 is 0x12345, and its low 16 bits are 0x2345, or 9029. "3,0" posts 3 and then 0, so a
  // later 0 replaces an earlier failure code. Without any code the result is 0, with or without
  // the end message.
  const ExitCodeCase cases[] = {
      {"no instructions: 0", {}, 0},
      {"one code", {{L"STANDIN_SETUP_CODES", L"7"}}, 7},
      {"only the low 16 bits", {{L"STANDIN_SETUP_CODES", L"74565"}}, 0x2345},
      {"last code wins", {{L"STANDIN_SETUP_CODES", L"3,0"}}, 0},
      {"end message with no code before it", {{L"STANDIN_SETUP_CODES", L"none"}, {L"STANDIN_SETUP_POST_END", L"1"}}, 0},
      {"code then end message", {{L"STANDIN_SETUP_CODES", L"3010"}, {L"STANDIN_SETUP_POST_END", L"1"}}, 3010},
      {"nothing posted at all", {{L"STANDIN_SETUP_CODES", L"none"}}, 0},
  };
  for (const ExitCodeCase& c : cases) {
    // Each row runs silently and interactively and expects the same code both times, as the mode
    // must not change how codes are recorded.
    for (const wchar_t* args : {L"-s1", L""}) {
      const ProcessOutcome outcome = Run(args, c.env);
      EXPECT_FALSE(outcome.timedOut) << c.name;
      EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << " args " << Utf8(args);
      EXPECT_TRUE(outcome.boxes.empty()) << c.name;
    }
  }
}

}  // namespace
