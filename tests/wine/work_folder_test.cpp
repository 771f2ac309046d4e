// The work folder no one else controls, and runs under a hostile file system, under Wine.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include "launcher_process.h"
#include "support/account_win32.h"
#include "work_folder/work_folder_win32.h"
#include "registry_fixture.h"
#include "unix_links.h"

namespace {

class HostileFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = FreshScratchFolder(L"hostile");
    ClearWorkFolderLeftovers();
    CreateDirectoryW(SystemTempFolder().c_str(), nullptr);
  }
  void TearDown() override { ClearWorkFolderLeftovers(); }

  ProcessOutcome Run(const std::wstring& args, const std::wstring& temp,
                     std::vector<std::pair<std::wstring, std::wstring>> env = {}) {
    DeleteFileW((temp_ + L"\\report.txt").c_str());
    return RunProcess(LauncherRunOptions(args, temp, temp_ + L"\\report.txt", std::move(env)));
  }
  std::wstring WorkFolder() const { return LauncherWorkFolder(); }
  // The folders moved aside beside the work folder ("{product code}.*.old").
  std::vector<std::wstring> MovedAside() const {
    std::vector<std::wstring> aside;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((WorkFolder() + L".*.old").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do aside.push_back(SystemTempFolder() + L"\\" + data.cFileName);
      while (FindNextFileW(find, &data));
      FindClose(find);
    }
    return aside;
  }
  std::vector<std::string> ReportedFiles() const {
    std::vector<std::string> files;
    const Report report = ReadReport(temp_ + L"\\report.txt");
    for (auto it = report.lower_bound("file"); it != report.upper_bound("file"); ++it) {
      files.push_back(it->second.substr(0, it->second.find('|')));
    }
    return files;
  }

  std::wstring temp_;
};

TEST_F(HostileFileSystem, LeftoversInTheWorkFolderNeverReachTheSetup) {
  CreateDirectoryW(WorkFolder().c_str(), nullptr);
  CreateDirectoryW((WorkFolder() + L"\\pqusb").c_str(), nullptr);
  WriteFileBytes(WorkFolder() + L"\\version.dll", "planted");
  WriteFileBytes(WorkFolder() + L"\\pqusb\\Setup.exe", "planted");
  SetFileAttributesW((WorkFolder() + L"\\pqusb\\Setup.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  const ProcessOutcome outcome = Run(L"-s1", temp_);
  EXPECT_EQ(outcome.exitCode, 0u);
  const std::vector<std::string> files = ReportedFiles();
  ASSERT_FALSE(files.empty()) << "the setup did not run";
  for (const std::string& file : files) EXPECT_NE(file, "version.dll");
  EXPECT_FALSE(FolderExists(WorkFolder()));
  // The leftover was moved aside whole, never walked: one sibling holds it as it was.
  const std::vector<std::wstring> aside = MovedAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFileBytes(aside[0] + L"\\version.dll"), "planted");
  EXPECT_EQ(ReadFileBytes(aside[0] + L"\\pqusb\\Setup.exe"), "planted");
}

// A leftover link is moved aside only as the link, through a handle that is the link itself.
// Wine 8 opens no folder link itself (it follows it), so there nothing can be moved and the run
// refuses with 1001 rather than write through the link; Windows moves the link aside whole and
// installs.
TEST_F(HostileFileSystem, LinkAtTheWorkFolderPlaceNeverLeadsOutside) {
  const bool linkMoves = !UnderWine();
  const std::wstring outside = temp_ + L"\\outside";
  CreateDirectoryW(outside.c_str(), nullptr);
  WriteFileBytes(outside + L"\\keep.txt", "keep");
  ASSERT_TRUE(MakeFolderLink(WorkFolder(), outside));
  const ProcessOutcome outcome = Run(L"-s1", temp_);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, linkMoves ? 0u : 1001u);
  // The outside folder is untouched: nothing written into it, nothing deleted.
  EXPECT_EQ(ReadFileBytes(outside + L"\\keep.txt"), "keep");
  EXPECT_FALSE(FileExists(outside + L"\\setup.exe"));
  const std::vector<std::wstring> aside = MovedAside();
  if (linkMoves) {
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(IsLinkAt(aside[0]));
    RemoveFolderLink(aside[0]);
  } else {
    EXPECT_TRUE(aside.empty());
    EXPECT_TRUE(IsLinkAt(WorkFolder()));
    RemoveFolderLink(WorkFolder());
  }
}

// TMP and TEMP are the user's: whatever they name, the run installs from SystemTemp and
// nothing is made where they point.
TEST_F(HostileFileSystem, TheUsersTempVariablesPlayNoPart) {
  const std::wstring outside = temp_ + L"\\outside";
  CreateDirectoryW(outside.c_str(), nullptr);
  ASSERT_TRUE(MakeFolderLink(temp_ + L"\\link", outside));
  std::wstring longTemp = temp_;
  while (longTemp.size() < 300) {
    longTemp += L"\\" + std::wstring(40, L'd');
    CreateDirectoryW(longTemp.c_str(), nullptr);
  }
  const struct {
    const char* name;
    std::wstring temp;
  } cases[] = {
      {"a missing folder", temp_ + L"\\no\\such\\folder"},
      {"a link to a folder of the user's", temp_ + L"\\link"},
      {"a path of 300 characters", longTemp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessOutcome outcome = Run(L"-s1", c.temp);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(First(ReadReport(temp_ + L"\\report.txt"), "current_folder"), Utf8(WorkFolder()));
    EXPECT_FALSE(FolderExists(WorkFolder()));
  }
  EXPECT_FALSE(FolderExists(temp_ + L"\\no"));
  EXPECT_TRUE(FolderEntries(outside).empty());
  EXPECT_TRUE(FolderEntries(longTemp).empty());
  RemoveFolderLink(temp_ + L"\\link");
}

TEST_F(HostileFileSystem, FileHeldOpenWhenTheFolderIsDeletedStillEndsNormally) {
  const ProcessOptions options = LauncherRunOptions(
      L"-s1", temp_, temp_ + L"\\report.txt", {{L"STANDIN_SETUP_SLEEP_MS", L"2000"}, {L"STANDIN_SETUP_CODES", L"12"}});
  RunningProcess running;
  ASSERT_TRUE(StartProcess(options, running));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(temp_ + L"\\report.txt"); }));
  const std::wstring held = WorkFolder() + L"\\manual\\EN\\ReadMeE.txt";
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const ProcessOutcome outcome = WaitForOutcome(running, 60000);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 12u);
  // The file in use stays; everything that could go has gone.
  EXPECT_TRUE(FileExists(held));
  EXPECT_FALSE(FileExists(WorkFolder() + L"\\setup.exe"));
  CloseHandle(file);
}

bool MissingOrEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0) empty = false;
  } while (empty && FindNextFileW(find, &data));
  FindClose(find);
  return empty;
}

// A second program of the user renames the work folder away and back for a whole run: the
// folder is held from its creation until it has been emptied, so no rename succeeds while it
// holds anything. (Deleting the empty folder itself needs a handle with delete access, which
// the hold cannot have while a program may make the folder its current one: between the two
// the empty folder may move, and the deletion looks for it again for a few seconds.)
TEST_F(HostileFileSystem, TheWorkFolderCannotBeRenamedDuringAWholeRun) {
  const std::wstring logs = FreshScratchFolder(L"hostile-logs");
  const struct {
    const char* name;
    std::wstring args;
    std::vector<std::pair<std::wstring, std::wstring>> env;
  } cases[] = {
      {"install", L"-s1", {{L"STANDIN_SETUP_SLEEP_MS", L"1500"}}},
      {"cleanup",
       L"-u3",
       {{L"STANDIN_CLEANUP_LOG", logs + L"\\cleanup.log"}, {L"STANDIN_EMULATOR_LOG", logs + L"\\emulator.log"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring stop = logs + L"\\stop";
    const std::wstring renamerReport = logs + L"\\renamer.txt";
    DeleteFileW(stop.c_str());
    DeleteFileW(renamerReport.c_str());
    RemoveTree(WorkFolder());
    ProcessOptions renamerOptions;
    renamerOptions.program = StandinProgram(L"folder_renamer.exe");
    renamerOptions.args = L"\"" + WorkFolder() + L"\" \"" + stop + L"\" \"" + renamerReport + L"\"";
    RunningProcess renamer;
    ASSERT_TRUE(StartProcess(renamerOptions, renamer));

    const ProcessOutcome outcome = Run(c.args, temp_, c.env);
    WriteFileBytes(stop, "stop");
    const ProcessOutcome renamerOutcome = WaitForOutcome(renamer, 30000);

    EXPECT_EQ(outcome.exitCode, 0u);
    ASSERT_EQ(renamerOutcome.exitCode, 0u);
    const Report report = ReadReport(renamerReport);
    // It met the held folder many times, and no try moved anything of the run's.
    EXPECT_GT(std::stoul(First(report, "refused")), 10u) << ReadFileBytes(renamerReport);
    EXPECT_EQ(First(report, "moved_with_content"), "0") << ReadFileBytes(renamerReport);
    // The deletion gives up on an empty folder that keeps moving; nothing of the run stays in it.
    EXPECT_TRUE(MissingOrEmpty(WorkFolder()));
  }
}

// Whether `process` has a handle open to the file or folder at `path` (a Windows path, compared
// without regard to case). Every handle of the system is listed; the process's own are copied
// over and asked for their path.
bool ProcessHoldsHandleTo(HANDLE process, const std::wstring& path) {
  struct HandleEntry {
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG attributes;
    ULONG reserved;
  };
  struct HandleList {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
  };
  using QuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QuerySystemInformationFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  constexpr ULONG kSystemExtendedHandleInformation = 64;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<char> buffer(1 << 20);
  ULONG needed = 0;
  LONG status = kInfoLengthMismatch;
  while (query != nullptr && buffer.size() <= (64u << 20) &&
         (status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status < 0) return false;
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  const DWORD id = GetProcessId(process);
  for (ULONG_PTR i = 0; i < list->count; ++i) {
    if (list->entries[i].processId != id) continue;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(list->entries[i].handle), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      continue;
    }
    wchar_t name[1024];
    const DWORD length = GetFinalPathNameByHandleW(copy, name, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(copy);
    if (length == 0 || length >= 1024) continue;
    std::wstring held(name, length);
    if (held.rfind(L"\\\\?\\", 0) == 0) held.erase(0, 4);
    if (_wcsicmp(held.c_str(), path.c_str()) == 0) return true;
  }
  return false;
}

// The entries under `folder`, as paths relative to it (a folder's with a trailing backslash).
std::vector<std::wstring> EntriesUnder(const std::wstring& folder) {
  std::vector<std::wstring> found;
  for (const std::wstring& name : FolderEntries(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if (!FolderExists(path)) {
      found.push_back(name);
      continue;
    }
    found.push_back(name + L"\\");
    for (const std::wstring& inner : EntriesUnder(path)) found.push_back(name + L"\\" + inner);
  }
  return found;
}

// Another program holds a leftover at the work folder's place (a scanner looking at it): a hold
// of a few hundred milliseconds is waited out, one longer than the bound ends with 1001 before
// anything is written. The holder cannot see the launcher's open fail (the system tells no one,
// and Wine has no oplocks to break), so it records that the hold was met from what it can see:
// the launcher has the base folder open, and while it does, the leftover stays where it was for
// a good part of the bound.
TEST_F(HostileFileSystem, ALeftoverHeldBrieflyIsWaitedOutOneHeldLongerEndsWith1001) {
  const struct {
    const char* name;
    bool releasedWhenMet;  // false: held until the run has ended
    DWORD expected;
  } cases[] = {{"held until the launcher met the hold", true, 0}, {"held for the whole run", false, 1001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateDirectoryW(WorkFolder().c_str(), nullptr);
    WriteFileBytes(WorkFolder() + L"\\setup.exe", "planted");
    // Opened the way a scanner opens it: without delete sharing, so it cannot be moved.
    HANDLE held = CreateFileW(WorkFolder().c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunningProcess running;
    ASSERT_TRUE(StartProcess(LauncherRunOptions(L"-s1", temp_, temp_ + L"\\report.txt"), running));
    // Met: the launcher is at the work folder's step (it holds the base), and 400 ms later, well
    // past its first retries, the leftover is still in place with nothing moved aside.
    const bool atTheStep = WaitUntil([&] { return ProcessHoldsHandleTo(running.info.hProcess, SystemTempFolder()); });
    bool met = false;
    if (atTheStep) {
      Sleep(400);
      met = ProcessHoldsHandleTo(running.info.hProcess, SystemTempFolder()) &&
            ReadFileBytes(WorkFolder() + L"\\setup.exe") == "planted" && MovedAside().empty();
    }
    if (c.releasedWhenMet) CloseHandle(held);
    const ProcessOutcome outcome = WaitForOutcome(running, 60000);
    if (!c.releasedWhenMet) CloseHandle(held);
    EXPECT_TRUE(met) << "the launcher never met the hold" << (atTheStep ? "" : " (it never held the base)");
    EXPECT_EQ(outcome.exitCode, c.expected);
    EXPECT_EQ(FileExists(temp_ + L"\\report.txt"), c.expected == 0);
    if (c.expected == 1001) {
      // The leftover is as it was: nothing written into it, nothing taken away.
      EXPECT_EQ(ReadFileBytes(WorkFolder() + L"\\setup.exe"), "planted");
      EXPECT_FALSE(FileExists(WorkFolder() + L"\\data1.cab"));
    } else {
      // Moved aside whole once the hold had gone.
      const std::vector<std::wstring> aside = MovedAside();
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(ReadFileBytes(aside[0] + L"\\setup.exe"), "planted");
    }
    ClearWorkFolderLeftovers();
    DeleteFileW((temp_ + L"\\report.txt").c_str());
  }
}

// A file of the work folder held past the setup's end (a scanner, a program the setup started)
// still goes: the deletion waits it out. The hold is met when, while it lasts, the removal has
// taken everything else: only the held file and the folder it keeps are left.
TEST_F(HostileFileSystem, AFileHeldBrieflyAfterTheSetupStillGoes) {
  const ProcessOptions options = LauncherRunOptions(
      L"-s1", temp_, temp_ + L"\\report.txt", {{L"STANDIN_SETUP_SLEEP_MS", L"1000"}, {L"STANDIN_SETUP_CODES", L"12"}});
  RunningProcess running;
  ASSERT_TRUE(StartProcess(options, running));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(temp_ + L"\\report.txt"); }));
  const std::wstring heldPath = WorkFolder() + L"\\pqusb\\Setup.exe";
  HANDLE file = CreateFileW(heldPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The setup ends about 1 s after its report; the removal then finds the file held.
  const bool met = WaitUntil([&] {
    return EntriesUnder(WorkFolder()) == std::vector<std::wstring>{L"pqusb\\", L"pqusb\\Setup.exe"};
  });
  // Held a little longer, so a retry, not the removal's first try, takes the file.
  Sleep(300);
  CloseHandle(file);
  const ProcessOutcome outcome = WaitForOutcome(running, 60000);
  EXPECT_TRUE(met) << "the removal never met the held file";
  EXPECT_EQ(outcome.exitCode, 12u);
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

TEST(WorkFolderSecurity, OwnedByAdministratorsAndProtectedListGivesOnlyAdministratorsAndSystemFullControl) {
  PSECURITY_DESCRIPTOR descriptor = BuildWorkFolderSecurityDescriptor();
  ASSERT_NE(descriptor, nullptr);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 2);

  BYTE adminSid[SECURITY_MAX_SID_SIZE];
  BYTE systemSid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof adminSid;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminSid, &size);
  size = sizeof systemSid;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &size);
  // Owned by Administrators, not by the user who could otherwise rewrite the list.
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted));
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(EqualSid(owner, adminSid));
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    PSID sid = &ace->SidStart;
    EXPECT_TRUE(EqualSid(sid, adminSid) || EqualSid(sid, systemSid)) << i;
    EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_ALL_ACCESS)) << i;
  }
  LocalFree(descriptor);
}

// The work folder made in this process (this program's own work-folder name), with the checks
// of an elevated run answering as a test says: Wine keeps no descriptors and reports every
// volume as one that does, so only the table can give both answers. The table also names the
// Windows folder, so the base (its SystemTemp) is a scratch folder of the test's.
class WorkFolderChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // A fresh Windows folder without SystemTemp, and checks that accept.
  void Reset() {
    temp_ = FreshScratchFolder(L"checks");
    windows = temp_;
    facts = DescriptorFacts();
    facts.owner = Trustee::Administrators;
    facts.hasAccessList = true;
    facts.listProtected = true;
    facts.entries = {{true, false, Trustee::Administrators, FILE_ALL_ACCESS}, {true, false, Trustee::System, FILE_ALL_ACCESS}};
    baseFacts = facts;
    baseFacts.listProtected = false;
    descriptorRead = true;
    baseDescriptorRead = true;
    volume = VolumeTraits{true, false};
    requestedBase.clear();
    anotherRun = nullptr;
    baseCreation = ERROR_SUCCESS;
    handlePathKnown = true;
    handlePathAsked = 0;
  }
  void TearDown() override { SetWorkFolderChecksForTesting(nullptr); }
  void UseFakeChecks() {
    static const WorkFolderChecks fake = {
        [](HANDLE, DescriptorFacts& read) {
          read = facts;
          return descriptorRead;
        },
        [] { return true; },
        [](HANDLE, VolumeTraits& traits) {
          traits = volume;
          return static_cast<DWORD>(ERROR_SUCCESS);
        },
        FakeWindowsFolder,
        [](HANDLE, DescriptorFacts& read) {
          read = baseFacts;
          return baseDescriptorRead;
        },
        // What the launcher asked for, in SDDL, before the real creation.
        [](HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG sharing, PSECURITY_DESCRIPTOR descriptor,
           HANDLE& created) {
          LPWSTR text = nullptr;
          if (descriptor != nullptr &&
              ConvertSecurityDescriptorToStringSecurityDescriptorW(
                  descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
            requestedBase = text;
            LocalFree(text);
          } else {
            requestedBase = L"(none)";
          }
          if (anotherRun != nullptr) anotherRun();
          baseCreation = kRealWorkFolderChecks.createBaseFolder(parent, name, access, sharing, descriptor, created);
          return baseCreation;
        },
        // As a system without GetFinalPathNameByHandleW when the test says so.
        [](HANDLE folder, std::wstring& path) {
          ++handlePathAsked;
          return handlePathKnown && kRealWorkFolderChecks.pathFromHandle(folder, path);
        }};
    SetWorkFolderChecksForTesting(&fake);
  }
  // GetSystemWindowsDirectoryW's contract, for `windows`.
  static UINT WINAPI FakeWindowsFolder(LPWSTR buffer, UINT size) {
    if (windows.size() >= size) return static_cast<UINT>(windows.size() + 1);
    windows.copy(buffer, windows.size());
    buffer[windows.size()] = L'\0';
    return static_cast<UINT>(windows.size());
  }
  std::wstring Base() const { return windows + L"\\SystemTemp"; }
  std::wstring WorkFolder() const { return Base() + L"\\{work-folder-in-process}"; }

  static DescriptorFacts facts;
  static DescriptorFacts baseFacts;
  static bool descriptorRead;
  static bool baseDescriptorRead;
  static VolumeTraits volume;
  static std::wstring windows;
  static std::wstring requestedBase;
  // Runs just before the launcher's creation of the missing base: another run that makes it
  // meanwhile. What the creation then answered.
  static void (*anotherRun)();
  static DWORD baseCreation;
  static bool handlePathKnown;
  static int handlePathAsked;
  std::wstring temp_;
};
DescriptorFacts WorkFolderChecksTest::facts;
DescriptorFacts WorkFolderChecksTest::baseFacts;
bool WorkFolderChecksTest::descriptorRead = true;
bool WorkFolderChecksTest::baseDescriptorRead = true;
VolumeTraits WorkFolderChecksTest::volume;
std::wstring WorkFolderChecksTest::windows;
std::wstring WorkFolderChecksTest::requestedBase;
void (*WorkFolderChecksTest::anotherRun)() = nullptr;
DWORD WorkFolderChecksTest::baseCreation = ERROR_SUCCESS;
bool WorkFolderChecksTest::handlePathKnown = true;
int WorkFolderChecksTest::handlePathAsked = 0;

TEST_F(WorkFolderChecksTest, AnElevatedRunMakesTheFolderOnlyWhenItsProtectionHolds) {
  ASSERT_NE(IsUserAdministrator(), 0) << "the checks apply to elevated runs";
  const struct {
    const char* name;
    void (*arrange)();
    bool made;
  } cases[] = {
      {"protected as made", [] {}, true},
      {"owned by the user", [] { facts.owner = Trustee::CurrentUser; }, false},
      {"list not protected", [] { facts.listProtected = false; }, false},
      {"others may add files", [] { facts.entries.push_back({true, false, Trustee::Other, FILE_ADD_FILE}); }, false},
      {"descriptor unreadable", [] { descriptorRead = false; }, false},
      {"volume keeps no access lists", [] { volume.persistentAccessLists = false; }, false},
      {"remote volume", [] { volume.remote = true; }, false},
      // The base: the administrators' own, or nothing is written.
      {"base owned by SYSTEM, list inherited", [] { baseFacts.owner = Trustee::System; }, true},
      {"base owned by TrustedInstaller", [] { baseFacts.owner = Trustee::TrustedInstaller; }, true},
      {"base owned by the user, open to everyone",
       [] {
         baseFacts.owner = Trustee::CurrentUser;
         baseFacts.entries.push_back({true, false, Trustee::Other, FILE_ALL_ACCESS});
       },
       false},
      {"base others may add to", [] { baseFacts.entries.push_back({true, false, Trustee::Other, FILE_ADD_SUBDIRECTORY}); },
       false},
      {"base descriptor unreadable", [] { baseDescriptorRead = false; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    UseFakeChecks();
    c.arrange();
    std::wstring workFolder;
    const bool made = PrepareWorkFolder(workFolder);
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(HeldWorkFolder(workFolder) != nullptr, c.made);
    // A refused folder is not left behind: nothing can be written into it.
    EXPECT_EQ(FolderExists(WorkFolder()), c.made);
    if (made) {
      EXPECT_EQ(workFolder, WorkFolder() + L"\\");
      std::wstring confirmed;
      EXPECT_TRUE(ConfirmWorkFolderPath(workFolder, confirmed));
      DeleteWorkFolder(workFolder);
      EXPECT_FALSE(FolderExists(WorkFolder()));
    }
    // The base, made by the run (it was missing), is never removed.
    EXPECT_TRUE(FolderExists(Base()));
    SetWorkFolderChecksForTesting(nullptr);
  }
}

// A missing base is made with the administrators' protected list; an existing one is used as
// it is, never made again.
TEST_F(WorkFolderChecksTest, AMissingBaseIsMadeForAdministratorsOnly) {
  UseFakeChecks();
  std::wstring workFolder;
  ASSERT_TRUE(PrepareWorkFolder(workFolder));
  EXPECT_EQ(requestedBase, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
  DeleteWorkFolder(workFolder);
  EXPECT_TRUE(FolderExists(Base()));

  requestedBase.clear();
  ASSERT_TRUE(PrepareWorkFolder(workFolder));
  EXPECT_EQ(requestedBase, L"");
  DeleteWorkFolder(workFolder);
}

// A base that is a link (to a folder of anyone's), or a file: nothing is written, neither
// through it nor beside it.
TEST_F(WorkFolderChecksTest, ABaseThatIsNoRealFolderIsRefused) {
  if (!UnderWine()) GTEST_SKIP() << "makes a Unix link";
  const std::wstring elsewhere = temp_ + L"\\elsewhere";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  const struct {
    const char* name;
    bool link;
  } cases[] = {{"a link", true}, {"a file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link) {
      ASSERT_TRUE(MakeFolderLink(Base(), elsewhere));
    } else {
      WriteFileBytes(Base(), "a file");
    }
    UseFakeChecks();
    std::wstring workFolder;
    EXPECT_FALSE(PrepareWorkFolder(workFolder));
    EXPECT_EQ(HeldWorkFolder(workFolder), nullptr);
    EXPECT_TRUE(FolderEntries(elsewhere).empty());
    EXPECT_EQ(requestedBase, L"") << "the base was made anew";
    if (c.link) {
      EXPECT_TRUE(IsLinkAt(Base())) << "the base was removed";
      RemoveFolderLink(Base());
    } else {
      EXPECT_EQ(ReadFileBytes(Base()), "a file");
      DeleteFileW(Base().c_str());
    }
    SetWorkFolderChecksForTesting(nullptr);
  }
}

// The base made by another run between the launcher's look and its own creation: opened and
// judged like any base that was there, so a real one is used and a link planted in the gap
// is refused without anything written through it.
TEST_F(WorkFolderChecksTest, ABaseMadeByAnotherRunMeanwhileIsJudgedLikeAnyOther) {
  const struct {
    const char* name;
    void (*arrange)();
    bool link;  // the other "run" plants a link to a folder of anyone's
    bool made;
  } cases[] = {
      {"a base as the launcher makes it", [] {}, false, true},
      {"a base others may add to", [] { baseFacts.entries.push_back({true, false, Trustee::Other, FILE_ADD_FILE}); },
       false, false},
      {"a link", [] {}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link && !UnderWine()) continue;  // the link is a Unix one
    Reset();
    UseFakeChecks();
    c.arrange();
    static std::wstring base;
    static std::wstring elsewhere;
    static bool link;
    base = Base();
    elsewhere = temp_ + L"\\elsewhere";
    link = c.link;
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    anotherRun = [] {
      if (link) {
        MakeFolderLink(base, elsewhere);
      } else {
        CreateDirectoryW(base.c_str(), nullptr);
      }
    };
    std::wstring workFolder;
    const bool made = PrepareWorkFolder(workFolder);
    // The race happened: the launcher found no base, asked for it, and found one there.
    EXPECT_NE(requestedBase, L"");
    EXPECT_TRUE(baseCreation == ERROR_ALREADY_EXISTS || baseCreation == ERROR_FILE_EXISTS) << baseCreation;
    EXPECT_EQ(made, c.made);
    EXPECT_TRUE(FolderEntries(elsewhere).empty());
    if (made) {
      EXPECT_EQ(workFolder, WorkFolder() + L"\\");
      EXPECT_TRUE(FolderExists(WorkFolder()));
      DeleteWorkFolder(workFolder);
    }
    if (c.link) {
      EXPECT_TRUE(IsLinkAt(Base())) << "the link was removed";
      RemoveFolderLink(Base());
    } else {
      EXPECT_TRUE(FolderExists(Base())) << "the other run's base was removed";
    }
    SetWorkFolderChecksForTesting(nullptr);
  }
}

// Where the system cannot derive the held folder's path from its handle, the base path is
// handed on only when no folder along it is a link now: one re-pointed later would lead the
// setup's start elsewhere.
TEST_F(WorkFolderChecksTest, WithoutTheHandlesPathABaseReachedThroughALinkIsRefused) {
  if (!UnderWine()) GTEST_SKIP() << "makes a Unix link";
  const struct {
    const char* name;
    const wchar_t* linkAt;       // below the scratch folder, or none
    const wchar_t* linkTarget;   // a real folder below the scratch folder
    const wchar_t* windowsPath;  // the Windows folder the base is made in, below the scratch folder
    bool confirmed;
  } cases[] = {
      {"no link along it", nullptr, nullptr, L"\\real", true},
      {"the Windows folder is a link", L"\\link", L"\\real", L"\\link", false},
      {"a folder above it is a link", L"\\up-link", L"\\up", L"\\up-link\\windows", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    CreateDirectoryW((temp_ + L"\\real").c_str(), nullptr);
    CreateDirectoryW((temp_ + L"\\up").c_str(), nullptr);
    CreateDirectoryW((temp_ + L"\\up\\windows").c_str(), nullptr);
    if (c.linkAt != nullptr) {
      ASSERT_TRUE(MakeFolderLink(temp_ + c.linkAt, temp_ + c.linkTarget));
    }
    windows = temp_ + c.windowsPath;
    UseFakeChecks();
    handlePathKnown = false;
    std::wstring workFolder;
    ASSERT_TRUE(PrepareWorkFolder(workFolder));
    std::wstring confirmed;
    EXPECT_EQ(ConfirmWorkFolderPath(workFolder, confirmed), c.confirmed);
    EXPECT_GT(handlePathAsked, 0) << "the handle's path was not asked for";
    EXPECT_EQ(confirmed, c.confirmed ? WorkFolder() + L"\\" : L"");
    DeleteWorkFolder(workFolder);
    EXPECT_FALSE(FolderExists(WorkFolder()));
    if (c.linkAt != nullptr) RemoveFolderLink(temp_ + c.linkAt);
    SetWorkFolderChecksForTesting(nullptr);
  }
}

// The paths handed to the system must be read by it as written. Each spelling here reaches the
// same existing folder through Win32, and each is refused; only the folder's own normal form
// passes. (Wine's final path of a folder whose name ends with a dot comes back without the dot,
// so under Wine the confirmed path itself never has such a spelling: the check stands behind
// the base in SystemTemp, which holds no name of the user's.)
TEST_F(WorkFolderChecksTest, OnlyAPathWindowsReadsAsWrittenIsHandedOn) {
  const std::wstring folder = temp_ + L"\\a-folder-with-a-long-name";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t shortPath[MAX_PATH + 1] = {};
  const DWORD shortLength = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH + 1);
  ASSERT_GT(shortLength, 0u);
  ASSERT_NE(std::wstring(shortPath), folder) << "no short name to try";
  const std::wstring parent = temp_.substr(0, temp_.find_last_of(L'\\'));
  const std::wstring leaf = temp_.substr(temp_.find_last_of(L'\\') + 1);
  const struct {
    const char* name;
    std::wstring path;
    bool expected;
    bool reachedUnderWine;  // Wine 8 keeps an inner component's trailing space
  } cases[] = {
      {"its own normal form", folder + L"\\", true, true},
      {"a trailing dot", temp_ + L".\\a-folder-with-a-long-name\\", false, true},
      {"a trailing space", temp_ + L" \\a-folder-with-a-long-name\\", false, false},
      {"a .. segment", parent + L"\\" + leaf + L"\\..\\" + leaf + L"\\a-folder-with-a-long-name\\", false, true},
      {"a . segment", temp_ + L"\\.\\a-folder-with-a-long-name\\", false, true},
      {"a doubled separator", temp_ + L"\\\\a-folder-with-a-long-name\\", false, true},
      {"its short name", std::wstring(shortPath) + L"\\", false, true},
      {"a \\\\?\\ prefix", L"\\\\?\\" + folder + L"\\", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Win32 reaches the folder by each of them (Windows by all).
    if (c.reachedUnderWine || !UnderWine()) EXPECT_TRUE(FolderExists(c.path)) << Utf8(c.path);
    EXPECT_EQ(IsPathWindowsReadsAsWritten(c.path), c.expected) << Utf8(c.path);
  }
}

// The real checks under Wine, in the prefix's own SystemTemp: the volume reports persistent
// access lists, and the descriptors made from the folders' Unix modes give no one else write
// rights.
TEST_F(WorkFolderChecksTest, TheRealChecksAcceptTheFolderUnderWine) {
  windows = SystemTempFolder().substr(0, SystemTempFolder().size() - std::wstring(L"\\SystemTemp").size());
  std::wstring workFolder;
  ASSERT_TRUE(PrepareWorkFolder(workFolder));
  EXPECT_EQ(workFolder, WorkFolder() + L"\\");
  std::wstring confirmed;
  EXPECT_TRUE(ConfirmWorkFolderPath(workFolder, confirmed));
  EXPECT_EQ(GetFileAttributesW(confirmed.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // A path the folder was not made under reaches no hold.
  std::wstring other;
  EXPECT_EQ(HeldWorkFolder(workFolder + L"x\\"), nullptr);
  EXPECT_FALSE(ConfirmWorkFolderPath(workFolder + L"x\\", other));
  DeleteWorkFolder(workFolder);
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

}  // namespace
