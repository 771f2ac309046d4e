// A temp folder the user bends while the run holds its work folder: a link re-pointed at a
// folder of the user's own, and a name that keeps coming back at the work folder's place.
#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "unix_links.h"

namespace {

// What a folder tree holds: each file's size and last write, by relative path.
using TreeState = std::map<std::wstring, std::pair<ULONGLONG, ULONGLONG>>;

void CollectTree(const std::wstring& folder, const std::wstring& relative, TreeState& state) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      state[path + L"\\"] = {0, 0};
      CollectTree(folder + L"\\" + name, path, state);
    } else {
      const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      const ULONGLONG written =
          (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
      state[path] = {size, written};
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

TreeState StateOf(const std::wstring& folder) {
  TreeState state;
  CollectTree(folder, L"", state);
  return state;
}

void CopyTree(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopyTree(from + L"\\" + name, to + L"\\" + name);
    } else {
      CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The user's TMP leads, through a link of the user's, to a folder whose name Win32 reads
// otherwise than it is written ("t." is read as "t"), and the user's second link "t" beside it
// leads to that same folder, so a path derived from a held folder there passes an id check. A
// Unix script re-points "t" at `mine` at the moment the run would start or load what it wrote:
// when PORTS.dat appears (install) or the cleanup library's entry has been called (-u3). `mine`
// holds a complete payload under the work folder's name whose programs, if ever run, say so,
// and a marker file. (Under Wine a Unix symbolic link stands for the user's junction.) The
// launcher works in SystemTemp, so TMP and its links play no part; the script watches both
// places, so the re-pointing happens on every launcher. Other values of TMP are
// HostileFileSystem.TheUsersTempVariablesPlayNoPart's; what is this one's is the re-pointing
// while a run holds its work folder, in each flow.
constexpr char kUserFolder[] = "t.";  // on the Unix side; "t" is the link beside it
constexpr wchar_t kTmp[] = L"l";      // TMP's link to it, below the test's root

class RedirectedTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "re-points a Unix link";
    ClearWorkFolderLeftovers();
    root_ = FreshScratchFolder(L"redirected");
    mine_ = root_ + L"\\mine";
    logs_ = root_ + L"\\logs";
    CreateDirectoryW(mine_.c_str(), nullptr);
    CreateDirectoryW(logs_.c_str(), nullptr);
    const std::string unixRoot = UnixPathOf(root_);
    const std::string folder = unixRoot + "/" + kUserFolder;
    userFolder_ = folder;
    // The folder, the link "t" to it, and TMP's link "l" to it, made on the Unix side: Win32
    // cannot name the folder.
    ASSERT_TRUE(StartUnixProgram("/bin/sh", "-c \"mkdir '" + folder + "' && ln -s '" + folder + "' '" + unixRoot +
                                                "/l' && ln -s '" + folder + "' '" + unixRoot + "/t' && touch '" +
                                                unixRoot + "/made'\""));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(root_ + L"\\made"); }));
    ASSERT_TRUE(IsLinkAt(root_ + L"\\t"));
  }
  void TearDown() override {
    if (root_.empty()) return;
    for (const wchar_t* link : {L"\\t", L"\\l"}) RemoveFolderLink(root_ + link);
    StartUnixProgram("/bin/rm", "-rf \"" + userFolder_ + "\"");
    ClearWorkFolderLeftovers();
  }

  std::wstring Planted() const { return mine_ + L"\\" + kProductCode; }
  std::wstring Tmp() const { return root_ + L"\\" + kTmp; }

  // Starts the script that re-points "t" at `mine` once `trigger` (a Unix path) exists, or the
  // file of the same name in the launcher's own work folder. It records whether the launcher's
  // work folder still stood once the link was re-pointed, that is whether the race fell within
  // the run's hold of the folder.
  void StartRepointer(const std::string& trigger) {
    const std::wstring script = root_ + L"\\repoint.sh";
    const std::string link = UnixPathOf(root_) + "/t";
    const std::string own = UnixPathOf(LauncherWorkFolder()) + trigger.substr(trigger.find_last_of('/'));
    WriteFileBytes(script, "i=0\n"
                           "while [ ! -e '" + trigger + "' ] && [ ! -e '" + own + "' ]; do\n"
                           "  i=$((i+1)); [ $i -gt 5000000 ] && exit 1\n"
                           "done\n"
                           "ln -sn '" + UnixPathOf(mine_) + "' '" + link + ".new' && mv -T '" + link + ".new' '" +
                           link + "'\n"
                           "if [ -e '" + UnixPathOf(LauncherWorkFolder()) + "' ]; then w=within; "
                           "else w=after; fi\n"
                           "echo \"repointed $w\" > '" + UnixPathOf(logs_ + L"\\repointed") + "'\n");
    ASSERT_TRUE(StartUnixProgram("/bin/sh", "\"" + UnixPathOf(script) + "\""));
  }

  // The run, the link re-pointed during it: nothing in `mine` changed, the run ended by itself
  // with 0 or 1001.
  void ExpectMineUntouched(const TreeState& before, const ProcessOutcome& outcome) {
    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.exitCode == 0 || outcome.exitCode == 1001) << outcome.exitCode;
    ASSERT_TRUE(WaitUntil([&] { return FileExists(logs_ + L"\\repointed"); })) << "the link was never re-pointed";
    EXPECT_EQ(ReadFileBytes(logs_ + L"\\repointed"), "repointed within\n")
        << "the link was re-pointed after the work folder was gone: the race did not happen in its window";
    EXPECT_TRUE(StateOf(mine_) == before) << "something in the user's folder was written or removed";
    EXPECT_EQ(ReadFileBytes(Planted() + L"\\marker.txt"), "mine");
  }

  std::wstring root_, mine_, logs_;
  std::string userFolder_;
};

TEST_F(RedirectedTempFolder, InstallNeverWritesIntoNorRunsFromTheFolderTheLinkNowLeadsTo) {
  CopyTree(PayloadDir(), Planted());
  RemoveTree(Planted() + L"\\cleanup");
  // Its setup.exe is the emulator stand-in: run, it writes a line to its log.
  ASSERT_TRUE(CopyFileW((PayloadDir() + L"\\cleanup\\VPESetup64.exe").c_str(), (Planted() + L"\\setup.exe").c_str(),
                        FALSE));
  WriteFileBytes(Planted() + L"\\marker.txt", "mine");
  const TreeState before = StateOf(mine_);

  StartRepointer(userFolder_ + "/" + Utf8(kProductCode) + "/PORTS.dat");
  const ProcessOutcome outcome =
      RunProcess(LauncherRunOptions(L"-s1", Tmp(), logs_ + L"\\report.txt",
                                    {{L"STANDIN_EMULATOR_LOG", logs_ + L"\\planted-setup.log"}}));

  ExpectMineUntouched(before, outcome);
  EXPECT_FALSE(FileExists(logs_ + L"\\planted-setup.log")) << "the planted setup ran";
  const std::string folder = Utf8(Lower(Wide(First(ReadReport(logs_ + L"\\report.txt"), "program_folder"))));
  EXPECT_EQ(folder.find("\\mine\\"), std::string::npos) << folder;
  if (outcome.exitCode == 0) {
    // The setup ran from the folder the payload was written to: SystemTemp's, not the user's.
    EXPECT_EQ(folder, Utf8(Lower(LauncherWorkFolder()))) << folder;
  }
}

TEST_F(RedirectedTempFolder, CleanupNeverWritesIntoNorLoadsOrRunsFromTheFolderTheLinkNowLeadsTo) {
  CreateDirectoryW(Planted().c_str(), nullptr);
  // Its emulator setups are the inner-setup stand-in, which reports when run; its library is
  // the stand-in library, which logs its own path.
  for (const wchar_t* name : {L"VPESetup32.exe", L"VPESetup64.exe"}) {
    ASSERT_TRUE(CopyFileW((PayloadDir() + L"\\setup.exe").c_str(), (Planted() + L"\\" + name).c_str(), FALSE));
  }
  ASSERT_TRUE(CopyFileW((PayloadDir() + L"\\cleanup\\PQCOMUSBCLN.dll").c_str(),
                        (Planted() + L"\\PQCOMUSBCLN.dll").c_str(), FALSE));
  WriteFileBytes(Planted() + L"\\marker.txt", "mine");
  const TreeState before = StateOf(mine_);

  // Once the library's entry has been called, the library is loaded and the setup is next.
  StartRepointer(UnixPathOf(logs_) + "/cleanup.log");
  const ProcessOutcome outcome = RunProcess(
      CleanupRunOptions(Tmp(), logs_, {{L"STANDIN_SETUP_REPORT", logs_ + L"\\planted-setup-report.txt"}}));

  ExpectMineUntouched(before, outcome);
  EXPECT_FALSE(FileExists(logs_ + L"\\planted-setup-report.txt")) << "a planted emulator setup ran";
  for (const std::string& line : ReadLines(logs_ + L"\\cleanup.log")) {
    EXPECT_EQ(Utf8(Lower(Wide(line))).find("\\mine\\"), std::string::npos) << "library loaded from: " << line;
  }
  if (outcome.exitCode == 0) {
    EXPECT_EQ(ReadLines(logs_ + L"\\emulator.log"), std::vector<std::string>{"VPESetup64.exe|/9"});
  }
}

// The work folder's name keeps coming back: under Wine, names differing only in case all
// answer to it, so a temp folder holding several of them re-plants it after every move. The run
// moves a few aside, waiting between them, then gives up with 1001 before writing anything.
TEST(ReplantedWorkFolder, IsMovedAsideAFewTimesThenTheRunEndsWith1001) {
  if (!UnderWine()) GTEST_SKIP() << "plants names that differ only in case";
  ClearWorkFolderLeftovers();
  const std::wstring temp = SystemTempFolder();
  CreateDirectoryW(temp.c_str(), nullptr);
  const std::wstring logs = FreshScratchFolder(L"replanted");
  const std::string unixTemp = UnixPathOf(temp);
  const std::string code = Utf8(kProductCode);
  std::string mkdir;
  constexpr int kPlanted = 8;
  for (int variant = 1; variant <= kPlanted; ++variant) {
    std::string name = code;
    int letter = 0;
    for (char& c : name) {
      if (c >= 'A' && c <= 'F' && ((variant >> (letter++ % 4)) & 1)) c = static_cast<char>(c - 'A' + 'a');
    }
    if (variant == kPlanted) name = Utf8(Lower(kProductCode));
    mkdir += " \"" + unixTemp + "/" + name + "\"";
  }
  // What SystemTemp holds under the work folder's name, in any case (it may hold other things).
  const auto named = [&] {
    std::vector<std::wstring> names;
    for (const std::wstring& name : FolderEntries(temp)) {
      if (_wcsnicmp(name.c_str(), kProductCode, wcslen(kProductCode)) == 0) names.push_back(name);
    }
    return names;
  };
  // Names that differ only in case are removed on the Unix side, whatever the test's outcome: a
  // planted name left there would stop every later run.
  struct RemoveOnExit {
    std::function<void()> remove;
    ~RemoveOnExit() { remove(); }
  } removeOnExit{[&] {
    std::string remove;
    for (const std::wstring& name : named()) remove += " \"" + unixTemp + "/" + Utf8(name) + "\"";
    if (!remove.empty() && StartUnixProgram("/bin/rm", "-rf" + remove)) {
      EXPECT_TRUE(WaitUntil([&] { return named().empty(); }));
    }
  }};
  ASSERT_TRUE(StartUnixProgram("/bin/mkdir", mkdir.substr(1)));
  ASSERT_TRUE(WaitUntil([&] { return named().size() == kPlanted; })) << named().size() << " planted";

  const DWORD start = GetTickCount();
  const ProcessOutcome outcome = RunProcess(LauncherRunOptions(L"-s1", logs, logs + L"\\report.txt"));
  const DWORD elapsed = GetTickCount() - start;

  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 1001u);
  EXPECT_FALSE(FileExists(logs + L"\\report.txt"));
  std::size_t aside = 0;
  for (const std::wstring& name : named()) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".old") == 0) ++aside;
  }
  // At most four siblings moved aside, within the start's retry bound of 3 s (the run's own
  // start-up under Wine comes on top).
  EXPECT_GE(aside, 1u);
  EXPECT_LE(aside, 4u);
  EXPECT_LT(elapsed, 10000u);
}

}  // namespace
