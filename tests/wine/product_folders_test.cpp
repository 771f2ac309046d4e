// The -u3 run's product folders against a user who names their bases, end to end under Wine.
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

// A product folder whose removal takes a while: "b\c" holds the filler, deeper than anything
// else, so a removal that goes deepest first works through it before it reaches "a".
void PlantSlowTree(const std::wstring& folder) {
  for (const wchar_t* sub : {L"", L"\\b", L"\\b\\c"}) CreateDirectoryW((folder + sub).c_str(), nullptr);
  for (int i = 0; i < kFillerFolders; ++i) {
    CreateDirectoryW((folder + L"\\b\\c\\" + std::to_wstring(i)).c_str(), nullptr);
  }
}

void CountEntry(void* count, const std::wstring&, const EntryIdentity&) { ++*static_cast<int*>(count); }

// Entries in `folder`; -1 when it cannot be listed. Opened with delete sharing, as Wine's
// FindFirstFileW does not, so looking never keeps the launcher from removing it; and anew for
// each count, since Wine answers a handle's later listings from its first.
int EntryCount(const std::wstring& folder) {
  const ScopedKernelHandle handle = OpenFolderHandle(folder);
  int count = 0;
  if (!handle.valid() || ListFolderEntries(handle.get(), CountEntry, &count) != ERROR_SUCCESS) return -1;
  return count;
}

class HostileProductFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = FreshScratchFolder(L"product-folders-temp");
    logs_ = FreshScratchFolder(L"product-folders-logs");
    user_ = FreshScratchFolder(L"product-folders-user");
    // An earlier run that failed may have left links, dangling ones too, which clearing a
    // scratch folder does not follow or remove: the Unix side removes them.
    if (FolderEntries(user_).size() > 0 && StartUnixProgram("/bin/rm", "-rf \"" + UnixPathOf(user_) + "\"")) {
      WaitUntil([&] { return !FolderExists(user_); });
      user_ = FreshScratchFolder(L"product-folders-user");
    }
    // The machine's folders, as a fresh process tree's environment names them.
    machineProgramFiles_ = Expanded(L"%ProgramFiles%");
    machinePrograms_ = Expanded(L"%ProgramData%") + kStartMenuPrograms;
    ASSERT_EQ(machineProgramFiles_.find(L'%'), std::wstring::npos);
    ASSERT_EQ(machinePrograms_.find(L'%'), std::wstring::npos);
    userProgramFiles_ = user_ + L"\\Program Files";
    userProgramData_ = user_ + L"\\ProgramData";
    userPrograms_ = userProgramData_ + kStartMenuPrograms;
    for (const std::wstring& folder : MachineProductFolders()) RemoveTree(folder);
  }
  void TearDown() override {
    RemoveFolderLink(userPrograms_ + kProductFolder + L"\\a");
    RemoveFolderLink(user_ + L"\\staged");
    for (const std::wstring& folder : MachineProductFolders()) RemoveTree(folder);
    RemoveTree(user_);
    RemoveTree(temp_);
    RemoveTree(logs_);
  }

  std::vector<std::wstring> MachineProductFolders() const {
    return {machineProgramFiles_ + kProductFolder, machinePrograms_ + kProductFolder,
            machinePrograms_ + kStartMenuFolder};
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
  std::wstring userProgramFiles_;
  std::wstring userProgramData_;
  std::wstring userPrograms_;
};

// The user's Start-menu folder holds product folders of its own, one with a sub-folder `a`
// holding an empty `victim`; while the launcher removes empty folders (the user's or the
// machine's), `a` is swapped for a link to an outside folder holding an empty `victim` of its
// own. Only the machine's empty product folders go; nothing of the user's and nothing outside
// is touched.
TEST_F(HostileProductFolders, CleanupRemovesOnlyTheMachinesProductFolders) {
  // The settings as Windows stores them: references, expanded by whoever reads them.
  const SavedRegistryValue savedProgramFiles(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesPath");
  const SavedRegistryValue savedPrograms(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, L"Common Programs");
  SetExpandable(kCurrentVersionKey, L"ProgramFilesPath", L"%ProgramFiles%");
  SetExpandable(kUserShellFoldersKey, L"Common Programs", std::wstring(L"%ProgramData%") + kStartMenuPrograms);

  // What the user planted under its own folders, and the outside folder it aims at.
  for (const wchar_t* sub : {L"", L"\\Microsoft", L"\\Microsoft\\Windows", L"\\Microsoft\\Windows\\Start Menu",
                             L"\\Microsoft\\Windows\\Start Menu\\Programs"}) {
    CreateDirectoryW((userProgramData_ + sub).c_str(), nullptr);
  }
  const std::wstring userProduct = userPrograms_ + kProductFolder;
  PlantSlowTree(userProduct);
  CreateDirectoryW((userProduct + L"\\a").c_str(), nullptr);
  CreateDirectoryW((userProduct + L"\\a\\victim").c_str(), nullptr);
  CreateDirectoryW((userPrograms_ + kStartMenuFolder).c_str(), nullptr);
  const std::wstring outside = user_ + L"\\outside";
  CreateDirectoryW(outside.c_str(), nullptr);
  CreateDirectoryW((outside + L"\\victim").c_str(), nullptr);
  // The link is made beforehand away from the tree and moved in with one rename, so the swap
  // leaves no moment without an `a`.
  const std::wstring staged = user_ + L"\\staged";
  ASSERT_TRUE(MakeFolderLink(staged, outside));

  // The machine's own product folders: empty, the last one offered slow to remove.
  const std::wstring machineSlow = machinePrograms_ + kStartMenuFolder;
  CreateDirectoryW((machineProgramFiles_ + kProductFolder).c_str(), nullptr);
  CreateDirectoryW((machineProgramFiles_ + kProductFolder + L"\\empty").c_str(), nullptr);
  CreateDirectoryW((machinePrograms_ + kProductFolder).c_str(), nullptr);
  PlantSlowTree(machineSlow);

  // Wine hands this program's environment on: a program started so sees the user's folders.
  const std::wstring seen = logs_ + L"\\environment.txt";
  ProcessOptions shell;
  shell.program = Expanded(L"%SystemRoot%\\system32\\cmd.exe");
  shell.args = L"/c echo %ProgramData%^|%ALLUSERSPROFILE%>\"" + seen + L"\"";
  shell.environment = UserEnvironment();
  ASSERT_TRUE(RunProcess(shell).started);
  ASSERT_EQ(ReadLines(seen), std::vector<std::string>{Utf8(userProgramData_ + L"|" + userProgramData_)});

  RunningProcess launcher;
  ASSERT_TRUE(StartProcess(CleanupRunOptions(temp_, logs_, UserEnvironment()), launcher));
  // The watcher's own handle: WaitForOutcome closes the launcher's when it ends.
  HANDLE process = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), launcher.info.hProcess, GetCurrentProcess(), &process, SYNCHRONIZE,
                              FALSE, 0));
  // Once removing has begun in either slow tree, `a` is swapped while the launcher still runs.
  // The swap waits, armed, for a file the watcher writes: starting a program takes longer than
  // the removal may.
  const std::wstring go = user_ + L"\\go";
  const std::wstring stop = user_ + L"\\stop";
  const std::wstring done = user_ + L"\\done";
  const std::string a = UnixPathOf(userProduct + L"\\a");
  const std::wstring script = user_ + L"\\swap.sh";
  WriteFileBytes(script, "until [ -e '" + UnixPathOf(go) + "' ]; do sleep 0.002; done\nif [ ! -e '" +
                             UnixPathOf(stop) + "' ]; then mv '" + a + "' '" + a + "-moved' && mv '" +
                             UnixPathOf(staged) + "' '" + a + "'; fi\ntouch '" + UnixPathOf(done) + "'\n");
  ASSERT_TRUE(StartUnixProgram("/bin/sh", UnixPathOf(script)));
  std::atomic<bool> swappedWhileRunning{false};
  std::atomic<bool> removalSeen{false};
  std::thread watcher([&] {
    const std::wstring fillers[] = {userProduct + L"\\b\\c", machineSlow + L"\\b\\c"};
    while (WaitForSingleObject(process, 1) == WAIT_TIMEOUT) {
      bool begun = false;
      for (const std::wstring& filler : fillers) begun = begun || EntryCount(filler) < kFillerFolders;
      if (!begun) continue;
      removalSeen = true;
      WriteFileBytes(go, "go");
      while (!IsLinkAt(userProduct + L"\\a") && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      }
      swappedWhileRunning = IsLinkAt(userProduct + L"\\a") && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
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
  EXPECT_TRUE(removalSeen);
  EXPECT_TRUE(swappedWhileRunning);
  // Nothing outside went, and the user's folders are as they were planted.
  EXPECT_TRUE(FolderExists(outside + L"\\victim"));
  EXPECT_TRUE(FolderExists(userProduct + L"\\a-moved\\victim"));
  EXPECT_EQ(EntryCount(userProduct + L"\\b\\c"), kFillerFolders);
  EXPECT_TRUE(FolderExists(userPrograms_ + kStartMenuFolder));
  // The machine's empty product folders went, the slow one with all its empty sub-folders.
  for (const std::wstring& folder : MachineProductFolders()) {
    EXPECT_FALSE(FolderExists(folder)) << Utf8(folder);
  }
}

}  // namespace
