// The -u3 run's product folders end to end under Wine: the user's named bases play no part, and
// a folder of the machine's own swapped for a link while the run removes it leads nowhere.
// An elevated launcher's environment is the user's: HKCU\Environment sets ProgramFiles and
// ProgramData for every process the user starts. Wine sets both itself for a new process tree,
// so the launcher is started from this program with the user's values, as a user's elevated
// start would hand them on. Wine hands ProgramData on that way, but sets ProgramFiles anew in
// every process it starts: the Program Files side is shown in-process by the folder services'
// tests (FolderGetters), which change this process's own environment.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "folder_handles.h"
#include "folders/nt_files_win32.h"
#include "launcher_process.h"
#include "registry_fixture.h"
#include "unix_links.h"

namespace {

const wchar_t kCurrentVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kUserShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kStartMenuPrograms[] = L"\\Microsoft\\Windows\\Start Menu\\Programs";
const wchar_t kProductFolder[] = L"\\VANTREL";
const wchar_t kStartMenuFolder[] = L"\\VANTREL PQ Virtual Port Driver";
// Enough empty folders that removing them takes a while, so the swap lands while it runs.
constexpr int kFillerFolders = 3000;

std::wstring Expanded(const std::wstring& text) {
  wchar_t buffer[4096] = {};
  ExpandEnvironmentStringsW(text.c_str(), buffer, 4096);
  return buffer;
}

void SetExpandable(const wchar_t* key, const wchar_t* value, const std::wstring& text) {
  SetRegistryValue(HKEY_LOCAL_MACHINE, key, value, REG_EXPAND_SZ, text.c_str(),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void AddEntryName(void* names, const std::wstring& name, const EntryIdentity&) {
  static_cast<std::vector<std::wstring>*>(names)->push_back(name);
}

// The entries of `folder` in the order the system lists them, which is the order a walk of it
// meets them; empty when it cannot be listed. Opened with delete sharing, as Wine's
// FindFirstFileW does not, so looking never keeps the launcher from removing anything; and anew
// for each listing, since Wine answers a handle's later listings from its first.
std::vector<std::wstring> ListedNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  const ScopedKernelHandle handle = OpenFolderHandle(folder);
  if (!handle.valid() || ListFolderEntries(handle.get(), AddEntryName, &names) != ERROR_SUCCESS) names.clear();
  return names;
}

int EntryCount(const std::wstring& folder) {
  return FolderExists(folder) ? static_cast<int>(ListedNames(folder).size()) : -1;
}

class HostileProductFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "swaps in a Unix link while the launcher runs";
    temp_ = FreshScratchFolder(L"product-folders-temp");
    logs_ = FreshScratchFolder(L"product-folders-logs");
    user_ = FreshScratchFolder(L"product-folders-user");
    // The machine's folders, as a fresh process tree's environment names them.
    machineProgramFiles_ = Expanded(L"%ProgramFiles%");
    machinePrograms_ = Expanded(L"%ProgramData%") + kStartMenuPrograms;
    ASSERT_EQ(machineProgramFiles_.find(L'%'), std::wstring::npos);
    ASSERT_EQ(machinePrograms_.find(L'%'), std::wstring::npos);
    slow_ = machinePrograms_ + kStartMenuFolder;
    // An earlier run that failed may have left links, dangling ones too (which Win32 cannot see),
    // in the user's folder and at `swapped`; clearing a folder neither follows nor removes them:
    // the Unix side removes them.
    const std::wstring removed = temp_ + L"\\links-removed";
    ASSERT_TRUE(StartUnixProgram("/bin/sh", "-c \"rm -rf '" + UnixPathOf(user_) + "'; rm -f '" +
                                                UnixPathOf(slow_ + L"\\swapped") + "'; touch '" + UnixPathOf(removed) +
                                                "'\""));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(removed); }));
    user_ = FreshScratchFolder(L"product-folders-user");
    for (const std::wstring& folder : MachineProductFolders()) RemoveTree(folder);
    userProgramFiles_ = user_ + L"\\Program Files";
    userProgramData_ = user_ + L"\\ProgramData";
    userPrograms_ = userProgramData_ + kStartMenuPrograms;
  }
  void TearDown() override {
    if (user_.empty()) return;
    RemoveFolderLink(slow_ + L"\\swapped");
    RemoveFolderLink(user_ + L"\\staged");
    for (const std::wstring& folder : MachineProductFolders()) RemoveTree(folder);
    RemoveTree(user_);
    RemoveTree(temp_);
    RemoveTree(logs_);
  }

  std::vector<std::wstring> MachineProductFolders() const {
    return {machineProgramFiles_ + kProductFolder, machinePrograms_ + kProductFolder, slow_};
  }

  // The user's ProgramFiles, ProgramData and ALLUSERSPROFILE, handed to what this program starts.
  std::vector<std::pair<std::wstring, std::wstring>> UserEnvironment() const {
    return {{L"ProgramFiles", userProgramFiles_},
            {L"ProgramData", userProgramData_},
            {L"ALLUSERSPROFILE", userProgramData_}};
  }

  std::wstring temp_;
  std::wstring logs_;
  std::wstring user_;
  std::wstring machineProgramFiles_;
  std::wstring machinePrograms_;
  std::wstring slow_;
  std::wstring userProgramFiles_;
  std::wstring userProgramData_;
  std::wstring userPrograms_;
};

// The machine's last product folder holds only empty folders: `filler`, slow to remove, and
// `swapped` with an empty `victim`. Once the launcher has looked at the whole tree and begun
// removing the filler, `swapped` is replaced by a link to an outside folder with an empty
// `victim` of its own. The walk meets the link after the filler and goes no further: the run
// ends with 0, nothing behind the link goes, the link stays. The user's own product folders,
// which the user's environment names, stay too; the machine's other, empty ones go.
TEST_F(HostileProductFolders, ALinkSwappedInWhileTheMachinesFoldersAreRemovedLeadsNowhere) {
  // The settings as Windows stores them: references, expanded by whoever reads them.
  const SavedRegistryValue savedProgramFiles(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesPath");
  const SavedRegistryValue savedPrograms(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, L"Common Programs");
  SetExpandable(kCurrentVersionKey, L"ProgramFilesPath", L"%ProgramFiles%");
  SetExpandable(kUserShellFoldersKey, L"Common Programs", std::wstring(L"%ProgramData%") + kStartMenuPrograms);

  // The user's own empty product folders, where the user's environment points.
  for (const wchar_t* sub : {L"", L"\\Microsoft", L"\\Microsoft\\Windows", L"\\Microsoft\\Windows\\Start Menu",
                             L"\\Microsoft\\Windows\\Start Menu\\Programs", L"\\Microsoft\\Windows\\Start Menu\\Programs\\VANTREL",
                             L"\\Microsoft\\Windows\\Start Menu\\Programs\\VANTREL PQ Virtual Port Driver"}) {
    CreateDirectoryW((userProgramData_ + sub).c_str(), nullptr);
  }

  // The machine's own product folders, all empty; the last offered the slow one.
  CreateDirectoryW((machineProgramFiles_ + kProductFolder).c_str(), nullptr);
  CreateDirectoryW((machineProgramFiles_ + kProductFolder + L"\\empty").c_str(), nullptr);
  CreateDirectoryW((machinePrograms_ + kProductFolder).c_str(), nullptr);
  const std::wstring filler = slow_ + L"\\filler";
  const std::wstring swapped = slow_ + L"\\swapped";
  for (const std::wstring& folder : {slow_, filler, swapped, swapped + L"\\victim"}) {
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  for (int i = 0; i < kFillerFolders; ++i) CreateDirectoryW((filler + L"\\" + std::to_wstring(i)).c_str(), nullptr);
  // The walk must reach the filler first, or the swap could come after `swapped` had gone.
  ASSERT_EQ(ListedNames(slow_), (std::vector<std::wstring>{L"filler", L"swapped"}));
  ASSERT_EQ(EntryCount(filler), kFillerFolders);
  const std::wstring outside = user_ + L"\\outside";
  CreateDirectoryW(outside.c_str(), nullptr);
  CreateDirectoryW((outside + L"\\victim").c_str(), nullptr);
  // The link is made beforehand away from the tree and moved in with one rename once the real
  // folder has been moved out, so nothing else changes in the tree.
  const std::wstring staged = user_ + L"\\staged";
  ASSERT_TRUE(MakeFolderLink(staged, outside));

  RunningProcess launcher;
  ASSERT_TRUE(StartProcess(CleanupRunOptions(temp_, logs_, UserEnvironment()), launcher));
  // The watcher's own handle: WaitForOutcome closes the launcher's when it ends.
  HANDLE process = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), launcher.info.hProcess, GetCurrentProcess(), &process, SYNCHRONIZE,
                              FALSE, 0));
  // The swap waits, armed, for a file the watcher writes once the filler has begun to go:
  // starting a program takes longer than the removal may.
  const std::wstring go = user_ + L"\\go";
  const std::wstring stop = user_ + L"\\stop";
  const std::wstring done = user_ + L"\\done";
  const std::string unixSwapped = UnixPathOf(swapped);
  const std::wstring script = user_ + L"\\swap.sh";
  WriteFileBytes(script, "until [ -e '" + UnixPathOf(go) + "' ]; do sleep 0.002; done\nif [ ! -e '" +
                             UnixPathOf(stop) + "' ]; then mv '" + unixSwapped + "' '" + UnixPathOf(user_) +
                             "/moved' && mv '" + UnixPathOf(staged) + "' '" + unixSwapped + "'; fi\ntouch '" +
                             UnixPathOf(done) + "'\n");
  ASSERT_TRUE(StartUnixProgram("/bin/sh", UnixPathOf(script)));
  // Recorded at the moment the link is first seen: the launcher still ran, and the filler was
  // not all gone, so the walk had not yet come to `swapped`.
  std::atomic<bool> removalSeen{false};
  std::atomic<bool> swappedWhileRunning{false};
  std::atomic<int> fillerLeftAtSwap{-2};
  std::thread watcher([&] {
    while (WaitForSingleObject(process, 1) == WAIT_TIMEOUT) {
      if (EntryCount(filler) == kFillerFolders) continue;
      removalSeen = true;
      WriteFileBytes(go, "go");
      while (!IsLinkAt(swapped) && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      }
      fillerLeftAtSwap = EntryCount(filler);
      swappedWhileRunning = IsLinkAt(swapped) && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      return;
    }
  });
  const ProcessOutcome outcome = WaitForOutcome(launcher, 180000);
  watcher.join();
  CloseHandle(process);
  // The armed swap ends in any case, without swapping once the launcher has ended.
  WriteFileBytes(stop, "stop");
  WriteFileBytes(go, "go");
  EXPECT_TRUE(WaitUntil([&] { return FileExists(done); }));

  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_EQ(ReadLines(logs_ + L"\\emulator.log"), std::vector<std::string>{"VPESetup64.exe|/9"});
  ASSERT_TRUE(removalSeen) << "the filler never began to go";
  ASSERT_TRUE(swappedWhileRunning) << "the link came after the run";
  EXPECT_GT(fillerLeftAtSwap, 0) << "the walk may have passed `swapped` before the link came";
  // Nothing behind the link went, and the link itself stays, with the folder that holds it.
  EXPECT_TRUE(FolderExists(outside + L"\\victim"));
  EXPECT_TRUE(IsLinkAt(swapped));
  EXPECT_TRUE(FolderExists(user_ + L"\\moved\\victim"));
  // The user's folders are as they were; the machine's other empty product folders went.
  EXPECT_TRUE(FolderExists(userPrograms_ + kProductFolder));
  EXPECT_TRUE(FolderExists(userPrograms_ + kStartMenuFolder));
  EXPECT_FALSE(FolderExists(machineProgramFiles_ + kProductFolder));
  EXPECT_FALSE(FolderExists(machinePrograms_ + kProductFolder));
}

}  // namespace
