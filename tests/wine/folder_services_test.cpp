// The folder services on real files, folders, links and registry values under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "folders/folder_paths.h"
#include "folders/folder_services_win32.h"
#include "launcher_process.h"
#include "registry_fixture.h"
#include "unix_links.h"

namespace {

// Everything at and below `root`, relative to it: "." for root itself, folders with a
// trailing backslash, links with a trailing "@" (never entered).
std::set<std::wstring> Snapshot(const std::wstring& root) {
  std::set<std::wstring> seen;
  const DWORD rootAttributes = GetFileAttributesW(root.c_str());
  if (rootAttributes == INVALID_FILE_ATTRIBUTES) return seen;
  seen.insert(L".");
  if (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return seen;
  std::vector<std::wstring> folders = {L""};
  while (!folders.empty()) {
    const std::wstring relative = folders.back();
    folders.pop_back();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        seen.insert(relative + name + L"@");
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        seen.insert(relative + name + L"\\");
        folders.push_back(relative + name + L"\\");
      } else {
        seen.insert(relative + name);
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return seen;
}

using Tree = std::set<std::wstring>;

// Builds the entries below `root`: a name ending in "\" is a folder, one starting with "!" a
// read-only file; a file holds its own name.
void Build(const std::wstring& root, const std::vector<std::wstring>& entries) {
  CreateDirectoryW(root.c_str(), nullptr);
  for (std::wstring entry : entries) {
    const bool readOnly = entry[0] == L'!';
    if (readOnly) entry.erase(0, 1);
    const std::wstring path = root + L"\\" + entry;
    if (entry.back() == L'\\') {
      CreateDirectoryW(path.c_str(), nullptr);
      continue;
    }
    WriteFileBytes(path, Utf8(entry));
    if (readOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  }
}

// Replaces the folder services' platform calls for one test and records the removals.
class RecordedCalls {
 public:
  RecordedCalls() {
    static const FolderServicesCalls recording = {BeforeOpen,
                                                  IdentifyHandle,
                                                  MarkForDeletion,
                                                  kRealFolderServicesCalls.findKernel32Export,
                                                  ReadOwner,
                                                  DescriptorsKept};
    saved_ = SetFolderServicesCallsForTesting(&recording);
    active_ = this;
  }
  ~RecordedCalls() {
    SetFolderServicesCallsForTesting(saved_);
    active_ = nullptr;
  }

  // Calls on `path` itself or anything below it.
  std::vector<std::wstring> CallsAtOrBelow(const std::wstring& path) const {
    std::vector<std::wstring> found;
    for (const std::wstring& call : log) {
      const std::wstring target = call.substr(call.find(L' ') + 1);
      if (_wcsicmp(target.c_str(), path.c_str()) == 0 ||
          _wcsnicmp(target.c_str(), (path + L"\\").c_str(), path.size() + 1) == 0) {
        found.push_back(call);
      }
    }
    return found;
  }
  std::vector<std::wstring> CallsBelow(const std::wstring& path) const {
    std::vector<std::wstring> found;
    for (const std::wstring& call : CallsAtOrBelow(path)) {
      if (_wcsicmp(call.substr(call.find(L' ') + 1).c_str(), path.c_str()) != 0) found.push_back(call);
    }
    return found;
  }

  std::vector<std::wstring> log;
  // Every call throws before it reaches the system: for tests whose fault would remove far
  // more than the test's own folder.
  bool refuseAll = false;
  std::wstring failDelete;  // marking this path for deletion fails with a sharing violation
  std::wstring keepFolder;  // marking this path is not passed on; `instead` runs, if set
  std::function<void(const std::wstring& path)> instead;
  std::function<void(const std::wstring& path)> beforeOpen;  // runs before the entry is opened
  // Answers in place of the handle's own identity, if set.
  std::function<bool(HANDLE entry, EntryIdentity& identity)> identify;
  // Answer in place of the base folder's owner and the platform's kind, if set: Wine shows
  // every file as the current user's and keeps no descriptor.
  std::optional<BaseFolderOwner> owner;
  std::optional<bool> descriptorsKept;

 private:
  void Record(const wchar_t* call, const wchar_t* path) {
    log.push_back(call + std::wstring(path));
    if (refuseAll) throw std::runtime_error("unexpected call: " + Utf8(log.back()));
  }

  static DWORD MarkForDeletion(HANDLE entry, const std::wstring& path) {
    active_->Record(L"mark ", path.c_str());
    if (active_->failDelete == path) return ERROR_SHARING_VIOLATION;
    if (active_->keepFolder == path) {
      if (active_->instead) active_->instead(path);
      return ERROR_SUCCESS;
    }
    return kRealFolderServicesCalls.markForDeletion(entry, path);
  }
  static BaseFolderOwner ReadOwner(HANDLE folder) {
    if (active_->owner) return *active_->owner;
    return kRealFolderServicesCalls.readOwner(folder);
  }
  static bool DescriptorsKept() {
    if (active_->descriptorsKept) return *active_->descriptorsKept;
    return kRealFolderServicesCalls.descriptorsKept();
  }
  static void BeforeOpen(const std::wstring& path) {
    active_->Record(L"open ", path.c_str());
    if (active_->beforeOpen) active_->beforeOpen(path);
  }
  static bool IdentifyHandle(HANDLE entry, EntryIdentity& identity) {
    if (active_->identify) return active_->identify(entry, identity);
    return kRealFolderServicesCalls.identifyHandle(entry, identity);
  }

  static RecordedCalls* active_;
  const FolderServicesCalls* saved_ = nullptr;
};

RecordedCalls* RecordedCalls::active_ = nullptr;

class FolderServices : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = FreshScratchFolder(std::wstring(L"folder-services-") +
                                  Wide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    for (const std::wstring& link : links_) RemoveFolderLink(link);
    RemoveTree(scratch_);
  }

  std::wstring Path(const std::wstring& relative) const { return scratch_ + L"\\" + relative; }

  // Teardown removes it again.
  bool MakeLink(const std::wstring& link, const std::wstring& target) {
    links_.push_back(link);
    return MakeFolderLink(link, target);
  }

  // A hook for RecordedCalls::beforeOpen: right before the walk opens `when` (the
  // `occurrence`th time), `swapped` is
  // moved aside to "<swapped>-moved" and a link to `target` put in its place (all relative to
  // the scratch folder); `landed` says whether that worked.
  std::function<void(const std::wstring&)> SwapForLinkBefore(const std::wstring& when, const std::wstring& swapped,
                                                            const std::wstring& target, bool& landed,
                                                            int occurrence = 1) {
    auto seen = std::make_shared<int>(0);
    return [this, when, swapped, target, &landed, occurrence, seen](const std::wstring& path) {
      if (landed || path != Path(when) || ++*seen != occurrence) return;
      landed = MoveFileExW(Path(swapped).c_str(), (Path(swapped) + L"-moved").c_str(), 0) &&
               MakeLink(Path(swapped), Path(target));
    };
  }

  std::wstring scratch_;
  std::vector<std::wstring> links_;
};

// --- DeleteFolderTree ---------------------------------------------------------------------------

const std::vector<std::wstring> kThreeLevelTree = {
    L"a.txt", L"sub1\\", L"!sub1\\b.txt", L"sub1\\sub2\\", L"sub1\\sub2\\c.txt", L"sub1\\sub2\\sub3\\",
    L"!sub1\\sub2\\sub3\\d.txt", L"sub1\\sub2\\sub3\\empty\\", L"other\\"};

TEST_F(FolderServices, DeleteFolderTreeRemovesEverythingWithOrWithoutTrailingBackslash) {
  const struct {
    const char* name;
    std::wstring suffix;
  } cases[] = {{"with backslash", L"\\"}, {"without backslash", L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A sibling whose name starts like the tree's must not be touched.
    Build(Path(L"tree"), kThreeLevelTree);
    Build(Path(L"tree-sibling"), {L"keep.txt"});
    ASSERT_EQ(Snapshot(Path(L"tree")).size(), 10u);

    DeleteFolderTree(Path(L"tree") + c.suffix);

    EXPECT_EQ(Snapshot(Path(L"tree")), Tree{});
    EXPECT_EQ(Snapshot(Path(L"tree-sibling")), (Tree{L".", L"keep.txt"}));
    EXPECT_EQ(ReadFileBytes(Path(L"tree-sibling\\keep.txt")), "keep.txt");
    RemoveTree(Path(L"tree-sibling"));
  }
}

TEST_F(FolderServices, DeleteFolderTreeGoesOnAfterAnEntryThatStays) {
  Build(Path(L"tree"), kThreeLevelTree);
  RecordedCalls calls;
  calls.failDelete = Path(L"tree\\sub1\\b.txt");

  DeleteFolderTree(Path(L"tree\\"));

  // Only the entry and the folders above it stay.
  EXPECT_EQ(Snapshot(Path(L"tree")), (Tree{L".", L"sub1\\", L"sub1\\b.txt"}));
}


// The query that checks an opened entry is refused once: a hold of someone else's is retried
// away, any other error keeps the entry (and the folders above it).
TEST_F(FolderServices, DeleteFolderTreeRetriesAnEntryWhoseCheckWasRefusedForAMoment) {
  const struct {
    const char* name;
    DWORD error;
    bool treeGoes;
  } cases[] = {
      {"access denied", ERROR_ACCESS_DENIED, true},
      {"sharing violation", ERROR_SHARING_VIOLATION, true},
      {"lock violation", ERROR_LOCK_VIOLATION, true},
      {"invalid parameter", ERROR_INVALID_PARAMETER, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(Path(L"tree"), kThreeLevelTree);
    const std::wstring refused = Path(L"tree\\sub1\\sub2\\c.txt");
    RecordedCalls calls;
    std::wstring lastOpened;
    int refusals = 0;
    calls.beforeOpen = [&](const std::wstring& path) { lastOpened = path; };
    calls.identify = [&](HANDLE entry, EntryIdentity& identity) {
      if (lastOpened == refused && refusals++ == 0) {
        SetLastError(c.error);
        return false;
      }
      return IdentifyHandle(entry, identity);
    };

    DeleteFolderTree(Path(L"tree"));

    EXPECT_EQ(refusals > 1, c.treeGoes) << refusals;  // tried again only after a hold
    EXPECT_EQ(Snapshot(Path(L"tree")),
              c.treeGoes ? Tree{} : (Tree{L".", L"sub1\\", L"sub1\\sub2\\", L"sub1\\sub2\\c.txt"}));
    RemoveTree(Path(L"tree"));
  }
}
TEST_F(FolderServices, RemovalsLeaveDrivesSharesAndMissingFoldersAlone) {
  RecordedCalls calls;
  calls.refuseAll = true;
  for (const wchar_t* folder : {L"", L"\\", L"C:", L"C:\\", L"Z:\\", L"\\\\server\\share\\"}) {
    EXPECT_NO_THROW(DeleteFolderTree(folder)) << Utf8(folder);
    EXPECT_NO_THROW(RemoveFolderIfEmpty(folder)) << Utf8(folder);
  }
  EXPECT_NO_THROW(DeleteFolderTree(Path(L"missing")));
  EXPECT_EQ(calls.log, std::vector<std::wstring>{});
}

// Where the system addresses a link as itself (Windows), the link is removed; where it hands out
// the link's target instead (Wine, for the Unix symbolic links it shows as reparse points), any
// removal call would act on the target, so the link and the folders above it stay. Either way
// nothing behind the link is touched.
TEST_F(FolderServices, DeleteFolderTreeNeverReachesThroughALinkInside) {
  const struct {
    const char* name;
    std::vector<std::wstring> outside;
  } cases[] = {{"target with files", {L"f1.txt", L"sub\\", L"sub\\f2.txt"}},
               // An empty target is what a removal of the link's target would take away.
               {"empty target", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(Path(L"outside"), c.outside);
    const Tree outsideBefore = Snapshot(Path(L"outside"));
    Build(Path(L"tree"), {L"keep.txt", L"deep\\", L"deep\\x.txt", L"deep\\empty\\"});
    ASSERT_TRUE(MakeLink(Path(L"tree\\deep\\link"), Path(L"outside")));
    RecordedCalls calls;

    DeleteFolderTree(Path(L"tree\\"));

    EXPECT_EQ(Snapshot(Path(L"outside")), outsideBefore);
    for (const std::wstring& file : c.outside) {
      if (file.back() != L'\\') {
        EXPECT_EQ(ReadFileBytes(Path(L"outside\\") + file), Utf8(file));
      }
    }
    EXPECT_EQ(calls.CallsBelow(Path(L"tree\\deep\\link")), std::vector<std::wstring>{});
    if (UnderWine()) {
      EXPECT_EQ(Snapshot(Path(L"tree")), (Tree{L".", L"deep\\", L"deep\\link@"}));
    } else {
      EXPECT_EQ(Snapshot(Path(L"tree")), Tree{});
    }
    RemoveFolderLink(Path(L"tree\\deep\\link"));
    RemoveTree(Path(L"tree"));
    RemoveTree(Path(L"outside"));
  }
}

TEST_F(FolderServices, DeleteFolderTreeOnALinkRemovesOnlyTheLink) {
  for (const wchar_t* suffix : {L"", L"\\"}) {
    SCOPED_TRACE(Utf8(L"suffix '" + std::wstring(suffix) + L"'"));
    Build(Path(L"outside"), {L"f1.txt", L"sub\\", L"sub\\f2.txt"});
    ASSERT_TRUE(MakeLink(Path(L"work"), Path(L"outside")));
    RecordedCalls calls;

    DeleteFolderTree(Path(L"work") + suffix);

    EXPECT_EQ(Snapshot(Path(L"outside")), (Tree{L".", L"f1.txt", L"sub\\", L"sub\\f2.txt"}));
    EXPECT_EQ(calls.CallsBelow(Path(L"work")), std::vector<std::wstring>{});
    EXPECT_EQ(IsLinkAt(Path(L"work")), UnderWine());
    RemoveFolderLink(Path(L"work"));
    RemoveTree(Path(L"outside"));
  }
}

// Where the system opens the link itself (the handle shows a link), the link's own handle is
// marked and nothing behind it is opened. Wine opens the target instead, so here the handle's
// answer is faked and the mark not passed on.
TEST_F(FolderServices, DeleteFolderTreeRemovesALinkItselfWhereTheSystemOpensIt) {
  Build(Path(L"outside"), {L"f1.txt"});
  Build(Path(L"tree"), {L"keep.txt", L"deep\\"});
  ASSERT_TRUE(MakeLink(Path(L"tree\\deep\\link"), Path(L"outside")));
  const std::wstring link = Path(L"tree\\deep\\link");
  RecordedCalls calls;
  calls.keepFolder = link;
  // What the system does with a link's own handle marked for deletion.
  calls.instead = [](const std::wstring& path) { RemoveFolderLink(path); };
  std::wstring lastOpened;
  calls.beforeOpen = [&](const std::wstring& path) { lastOpened = path; };
  calls.identify = [&](HANDLE entry, EntryIdentity& identity) {
    if (!IdentifyHandle(entry, identity)) return false;
    if (lastOpened == link) identity.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
  };

  DeleteFolderTree(Path(L"tree"));

  EXPECT_EQ(calls.CallsAtOrBelow(link), (std::vector<std::wstring>{L"open " + link, L"mark " + link}));
  EXPECT_EQ(Snapshot(Path(L"outside")), (Tree{L".", L"f1.txt"}));
  EXPECT_EQ(Snapshot(Path(L"tree")), Tree{});
}

// A planted tree whose sub-folder (or the tree itself) is swapped for a link to an outside
// folder at a chosen step of the removal: whatever the step, nothing outside is touched.
TEST_F(FolderServices, DeleteFolderTreeFollowsNoSwapMadeDuringTheWalk) {
  const struct {
    const char* name;
    std::wstring swapped;  // relative to the scratch folder
    std::wstring when;     // the swap lands right before the walk opens this entry
    bool swapCanLand;      // false: the entry is held by the walk by then
  } cases[] = {
      {"sub-folder, before it is opened", L"tree\\sub", L"tree\\sub", true},
      {"sub-folder, before a file beside it", L"tree\\sub", L"tree\\f7.txt", true},
      {"sub-folder, while the walk is inside it", L"tree\\sub", L"tree\\sub\\inner.txt", false},
      {"the tree itself, before it is opened", L"tree", L"tree", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> planted = {L"sub\\", L"sub\\inner.txt"};
    for (int i = 0; i < 40; ++i) planted.push_back(L"f" + std::to_wstring(i) + L".txt");
    Build(Path(L"tree"), planted);
    Build(Path(L"outside"), {L"o1.txt", L"deep\\", L"deep\\o2.txt"});
    const Tree outsideBefore = Snapshot(Path(L"outside"));
    RecordedCalls calls;
    bool swapped = false;
    calls.beforeOpen = SwapForLinkBefore(c.when, c.swapped, L"outside", swapped);

    DeleteFolderTree(Path(L"tree"));

    EXPECT_EQ(swapped, c.swapCanLand);
    EXPECT_EQ(Snapshot(Path(L"outside")), outsideBefore);
    EXPECT_EQ(ReadFileBytes(Path(L"outside\\o1.txt")), "o1.txt");
    EXPECT_EQ(ReadFileBytes(Path(L"outside\\deep\\o2.txt")), "deep\\o2.txt");
    EXPECT_EQ(calls.CallsBelow(Path(c.swapped) + L"\\deep"), std::vector<std::wstring>{});
    RemoveFolderLink(Path(c.swapped));
    RemoveTree(Path(L"tree"));
    RemoveTree(Path(L"tree-moved"));
    RemoveTree(Path(L"outside"));
  }
}

// --- RemoveFolderIfEmpty ------------------------------------------------------------------------

// A folder holding only empty sub-folders goes, sub-folders first; a file anywhere keeps
// everything exactly as it is.
TEST_F(FolderServices, RemoveFolderIfEmptyRemovesOnlyFoldersWithoutAnyFile) {
  const struct {
    const char* name;
    std::vector<std::wstring> entries;
    std::wstring suffix;
    Tree after;
  } cases[] = {
      {"empty", {}, L"", {}},
      {"empty, trailing backslash", {}, L"\\", {}},
      {"one file", {L"a.txt"}, L"", {L".", L"a.txt"}},
      {"read-only file", {L"!a.txt"}, L"", {L".", L"a.txt"}},
      {"only empty sub-folders", {L"a\\", L"a\\b\\", L"a\\b\\c\\", L"d\\"}, L"", {}},
      {"a file beside deeper empty folders",
       {L"a\\", L"a\\f.txt", L"d\\", L"d\\e\\"},
       L"",
       {L".", L"a\\", L"a\\f.txt", L"d\\", L"d\\e\\"}},
      {"a file deep among empty folders",
       {L"a\\", L"a\\b\\", L"a\\b\\f.txt", L"d\\"},
       L"",
       {L".", L"a\\", L"a\\b\\", L"a\\b\\f.txt", L"d\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(Path(L"VANTREL"), c.entries);
    RecordedCalls calls;

    RemoveFolderIfEmpty(Path(L"VANTREL") + c.suffix);

    EXPECT_EQ(Snapshot(Path(L"VANTREL")), c.after);
    for (const std::wstring& entry : c.after) {
      if (entry != L"." && entry.back() != L'\\') {
        EXPECT_EQ(ReadFileBytes(Path(L"VANTREL\\") + entry), Utf8(entry));
      }
    }
    // Only folders are marked, each once, and only when the whole tree goes.
    std::vector<std::wstring> marked;
    for (const std::wstring& call : calls.log) {
      if (call.rfind(L"mark ", 0) == 0) marked.push_back(call.substr(5));
    }
    std::vector<std::wstring> expectedMarks;
    if (c.after.empty()) {
      for (const std::wstring& entry : c.entries) {
        expectedMarks.push_back(Path(L"VANTREL\\") + entry.substr(0, entry.size() - 1));
      }
      expectedMarks.push_back(Path(L"VANTREL"));
    }
    std::sort(marked.begin(), marked.end());
    std::sort(expectedMarks.begin(), expectedMarks.end());
    EXPECT_EQ(marked, expectedMarks);
    RemoveTree(Path(L"VANTREL"));
  }
}

TEST_F(FolderServices, RemoveFolderIfEmptyOnAMissingFolderDoesNothing) {
  Build(Path(L"base"), {L"keep\\"});
  RecordedCalls calls;

  RemoveFolderIfEmpty(Path(L"base\\VANTREL"));

  EXPECT_EQ(Snapshot(Path(L"base")), (Tree{L".", L"keep\\"}));
  EXPECT_EQ(calls.log, std::vector<std::wstring>{});
}

// A link counts as content and is never entered, also when it leads to an empty folder.
TEST_F(FolderServices, RemoveFolderIfEmptyKeepsFoldersWithLinks) {
  Build(Path(L"outside"), {});
  Build(Path(L"VANTREL"), {L"a\\"});
  ASSERT_TRUE(MakeLink(Path(L"VANTREL\\a\\link"), Path(L"outside")));
  ASSERT_TRUE(MakeLink(Path(L"Programs"), Path(L"outside")));
  RecordedCalls calls;

  RemoveFolderIfEmpty(Path(L"VANTREL"));
  RemoveFolderIfEmpty(Path(L"Programs"));

  EXPECT_EQ(Snapshot(Path(L"VANTREL")), (Tree{L".", L"a\\", L"a\\link@"}));
  EXPECT_TRUE(IsLinkAt(Path(L"Programs")));
  EXPECT_EQ(Snapshot(Path(L"outside")), Tree{L"."});
  for (const std::wstring& call : calls.log) EXPECT_NE(call.rfind(L"mark ", 0), 0u) << Utf8(call);
  EXPECT_EQ(calls.CallsAtOrBelow(Path(L"VANTREL\\a\\link")), std::vector<std::wstring>{});
  EXPECT_EQ(calls.CallsAtOrBelow(Path(L"Programs")), std::vector<std::wstring>{});
}

// A planted product folder whose sub-folder `a` (holding an empty `victim`) is swapped for a
// link to an outside folder holding an empty `victim` of its own, at a chosen step: whatever
// the step, nothing outside goes and nothing below the link is opened. The tree is walked twice
// (to look, then to remove); while the walk is inside a folder, it can no longer be swapped.
TEST_F(FolderServices, RemoveFolderIfEmptyFollowsNoSwapMadeDuringTheRemoval) {
  const struct {
    const char* name;
    std::wstring swapped;  // relative to the scratch folder
    std::wstring when;     // the swap lands right before the walk opens this entry...
    int occurrence;        // ...for the walk's first (looking) or second (removing) time
    bool swapCanLand;      // false: the walk holds the folder by then
    Tree kept;             // what must be left of VANTREL; empty: nothing at all
  } cases[] = {
      {"sub-folder, before it is looked at", L"VANTREL\\a", L"VANTREL\\a", 1, true,
       {L".", L"a@", L"a-moved\\", L"a-moved\\victim\\", L"b\\", L"b\\c\\"}},
      {"sub-folder, between the look and the removal", L"VANTREL\\a", L"VANTREL\\a", 2, true,
       {L".", L"a@", L"a-moved\\", L"a-moved\\victim\\"}},
      {"sub-folder, while the look is inside it", L"VANTREL\\a", L"VANTREL\\a\\victim", 1, false, {}},
      {"sub-folder, while the removal is inside it", L"VANTREL\\a", L"VANTREL\\a\\victim", 2, false, {}},
      {"the product folder itself, before it is opened", L"VANTREL", L"VANTREL", 1, true, {L"."}},
      {"the product folder itself, between the look and the removal", L"VANTREL", L"VANTREL", 2, true, {L"."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(Path(L"VANTREL"), {L"a\\", L"a\\victim\\", L"b\\", L"b\\c\\"});
    Build(Path(L"outside"), {L"victim\\", L"a\\", L"a\\victim\\"});
    const Tree outsideBefore = Snapshot(Path(L"outside"));
    RecordedCalls calls;
    bool swapped = false;
    std::size_t callsBeforeSwap = 0;
    const auto swap = SwapForLinkBefore(c.when, c.swapped, L"outside", swapped, c.occurrence);
    calls.beforeOpen = [&](const std::wstring& path) {
      swap(path);
      if (swapped && callsBeforeSwap == 0) callsBeforeSwap = calls.log.size();
    };

    RemoveFolderIfEmpty(Path(L"VANTREL"));

    EXPECT_EQ(swapped, c.swapCanLand);
    EXPECT_EQ(Snapshot(Path(L"outside")), outsideBefore);
    if (swapped) {
      // Nothing below the link once it stands there.
      calls.log.erase(calls.log.begin(), calls.log.begin() + callsBeforeSwap);
      EXPECT_EQ(calls.CallsBelow(Path(c.swapped)), std::vector<std::wstring>{});
    }
    if (c.swapped == L"VANTREL") {
      EXPECT_TRUE(IsLinkAt(Path(L"VANTREL")));
      EXPECT_EQ(Snapshot(Path(L"VANTREL-moved")), (Tree{L".", L"a\\", L"a\\victim\\", L"b\\", L"b\\c\\"}));
    } else {
      // Folders the removal reached before the swap may have gone; the rest stays.
      const Tree left = Snapshot(Path(L"VANTREL"));
      for (const std::wstring& entry : c.kept) EXPECT_EQ(left.count(entry), 1u) << Utf8(entry);
      if (c.kept.empty()) {
        EXPECT_EQ(left, Tree{});
      }
    }
    RemoveFolderLink(Path(c.swapped));
    RemoveTree(Path(L"VANTREL"));
    RemoveTree(Path(c.swapped) + L"-moved");
    RemoveTree(Path(L"outside"));
  }
}

// Something put into the tree after it was looked at stops the removal where it is found: the
// folder that holds it and the folders above it stay, and the new file is never deleted.
TEST_F(FolderServices, RemoveFolderIfEmptyStopsAtAFolderThatFilledUpMeanwhile) {
  Build(Path(L"VANTREL"), {L"a\\", L"a\\b\\", L"c\\"});
  RecordedCalls calls;
  bool written = false;
  // The last folder the look-over opens; the file lands after VANTREL itself was listed.
  calls.beforeOpen = [&](const std::wstring& path) {
    if (written || path != Path(L"VANTREL\\a\\b")) return;
    WriteFileBytes(Path(L"VANTREL\\a\\late.txt"), "late");
    written = true;
  };

  RemoveFolderIfEmpty(Path(L"VANTREL"));

  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFileBytes(Path(L"VANTREL\\a\\late.txt")), "late");
  const Tree left = Snapshot(Path(L"VANTREL"));
  EXPECT_EQ(left.count(L"a\\late.txt"), 1u);
  EXPECT_EQ(left.count(L"."), 1u);
  EXPECT_EQ(left.count(L"a\\"), 1u);
  for (const std::wstring& call : calls.log) {
    if (call.rfind(L"mark ", 0) == 0) {
      EXPECT_NE(call, L"mark " + Path(L"VANTREL\\a\\late.txt"));
      EXPECT_NE(call, L"mark " + Path(L"VANTREL\\a"));
      EXPECT_NE(call, L"mark " + Path(L"VANTREL"));
    }
  }
}

// The product folders are removed only below a base that Administrators, SYSTEM or
// TrustedInstaller own. Wine shows every file as the current user's, so the owner is answered
// here; where descriptors are not kept, that answer stands in for an administrative owner.
TEST_F(FolderServices, RemoveFolderIfEmptyLeavesBasesOthersOwn) {
  using O = BaseFolderOwner;
  const struct {
    const char* name;
    BaseFolderOwner owner;
    bool descriptorsKept;
    bool removed;
  } cases[] = {
      {"Administrators", O::Administrators, true, true},
      {"SYSTEM", O::System, true, true},
      {"TrustedInstaller", O::TrustedInstaller, true, true},
      {"the user", O::CurrentUser, true, false},
      {"someone else", O::Other, true, false},
      {"unreadable", O::NotRead, true, false},
      {"the user, descriptors not kept", O::CurrentUser, false, true},
      {"someone else, descriptors not kept", O::Other, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(Path(L"base"), {L"VANTREL\\", L"VANTREL\\sub\\"});
    RecordedCalls calls;
    calls.owner = c.owner;
    calls.descriptorsKept = c.descriptorsKept;

    RemoveFolderIfEmpty(Path(L"base\\VANTREL"));

    if (c.removed) {
      EXPECT_EQ(Snapshot(Path(L"base")), (Tree{L"."}));
    } else {
      EXPECT_EQ(Snapshot(Path(L"base")), (Tree{L".", L"VANTREL\\", L"VANTREL\\sub\\"}));
      EXPECT_EQ(calls.log, std::vector<std::wstring>{});
    }
    RemoveTree(Path(L"base"));
  }
}

// --- Folder getters -----------------------------------------------------------------------------

const wchar_t kCurrentVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kUserShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The stored text, unexpanded; empty when there is none.
std::wstring StoredText(HKEY root, const wchar_t* key, const wchar_t* value) {
  wchar_t buffer[4096] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  return buffer;
}

std::wstring Expanded(const std::wstring& text) {
  wchar_t buffer[4096] = {};
  ExpandEnvironmentStringsW(text.c_str(), buffer, 4096);
  return buffer;
}

// This process's environment, changed for one test and put back afterwards.
class ChangedEnvironment {
 public:
  explicit ChangedEnvironment(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    for (const auto& change : changes) {
      wchar_t old[32768] = {};
      const bool present = GetEnvironmentVariableW(change.first.c_str(), old, 32768) != 0;
      saved_.push_back({change.first, present ? std::wstring(old) : std::wstring()});
      SetEnvironmentVariableW(change.first.c_str(), change.second.c_str());
    }
  }
  ~ChangedEnvironment() {
    for (const auto& entry : saved_) {
      SetEnvironmentVariableW(entry.first.c_str(), entry.second.empty() ? nullptr : entry.second.c_str());
    }
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

// The machine's own values give the same folders that a fresh process tree's environment
// names, and a changed environment (the user's, in an elevated run) changes nothing.
TEST(FolderGetters, ReadTheMachinesValuesWithTheMachinesOwnReferences) {
  const struct {
    const char* name;
    std::wstring (*getter)();
    const wchar_t* key;
    const wchar_t* value;
  } cases[] = {{"Program Files", GetProgramFilesFolder, kCurrentVersionKey, L"ProgramFilesPath"},
               {"Common Programs", GetCommonProgramsFolder, kUserShellFoldersKey, L"Common Programs"}};
  const std::wstring userFolder = FreshScratchFolder(L"folder-getters-user");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring stored = StoredText(HKEY_LOCAL_MACHINE, c.key, c.value);
    ASSERT_NE(stored.find(L'%'), std::wstring::npos) << "expected a value with references: " << Utf8(stored);
    const std::wstring folder = c.getter();
    EXPECT_EQ(folder, WithoutTrailingBackslashes(Expanded(stored)));
    EXPECT_TRUE(IsAbsoluteFolderPath(folder)) << Utf8(folder);
    EXPECT_EQ(folder.find(L'%'), std::wstring::npos);
    EXPECT_NE(folder.back(), L'\\');

    const ChangedEnvironment user({{L"ProgramFiles", userFolder},
                                   {L"ProgramData", userFolder},
                                   {L"ALLUSERSPROFILE", userFolder},
                                   {L"SystemDrive", L"Z:"},
                                   {L"SystemRoot", userFolder},
                                   {L"windir", userFolder}});
    ASSERT_EQ(Expanded(L"%ProgramData%"), userFolder);
    EXPECT_EQ(c.getter(), folder);
  }
  // The Program Files folder of this process's registry view.
  EXPECT_EQ(GetProgramFilesFolder(), StoredText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesDir"));
  RemoveTree(userFolder);
}

TEST(FolderGetters, GiveNoFolderWhenTheValueIsMissing) {
  {
    SavedRegistryValue saved(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesPath");
    ASSERT_TRUE(saved.present());
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesPath"), ERROR_SUCCESS);
    EXPECT_EQ(GetProgramFilesFolder(), L"");
  }
  {
    SavedRegistryValue saved(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, L"Common Programs");
    ASSERT_TRUE(saved.present());
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, L"Common Programs"), ERROR_SUCCESS);
    EXPECT_EQ(GetCommonProgramsFolder(), L"");
  }
  EXPECT_FALSE(GetProgramFilesFolder().empty());
  EXPECT_FALSE(GetCommonProgramsFolder().empty());
}

// A reference the machine gives no value for names no folder: there is no fallback to the
// process's environment, where the same names stand.
TEST(FolderGetters, GiveNoFolderWhenTheMachineHasNoValueForAReference) {
  const wchar_t profileList[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  {
    SavedRegistryValue saved(HKEY_LOCAL_MACHINE, profileList, L"ProgramData");
    ASSERT_TRUE(saved.present());
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, profileList, L"ProgramData"), ERROR_SUCCESS);
    ASSERT_NE(Expanded(L"%ProgramData%"), L"%ProgramData%");
    EXPECT_EQ(GetCommonProgramsFolder(), L"");
  }
  {
    SavedRegistryValue saved(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesDir");
    ASSERT_TRUE(saved.present());
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesDir"), ERROR_SUCCESS);
    EXPECT_EQ(GetProgramFilesFolder(), L"");
  }
  {
    SavedRegistryValue saved(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesPath");
    const std::wstring userText = L"%USERPROFILE%\\Apps";
    SetRegistryValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesPath", REG_EXPAND_SZ, userText.c_str(),
                     static_cast<DWORD>((userText.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(GetProgramFilesFolder(), L"");
  }
  EXPECT_FALSE(GetProgramFilesFolder().empty());
  EXPECT_FALSE(GetCommonProgramsFolder().empty());
}

TEST(FolderGetters, ReadFolderBaseTakesOnlyPlainDrivePathsExpandedWithTheTable) {
  const wchar_t key[] = L"Software\\CleanupFolderServicesTest";
  DeleteRegistryTree(HKEY_CURRENT_USER, key);
  // Another drive than the environment's: only the table given decides.
  const std::vector<MachineVariable> machine = {{L"SystemDrive", L"E:"}};
  const std::wstring longFolder = L"C:\\" + std::wstring(400, L'p');
  const struct {
    const char* name;
    DWORD type;
    std::wstring text;
    bool terminated;
    std::wstring expected;
  } cases[] = {
      {"expandable", REG_EXPAND_SZ, L"%SystemDrive%\\Apps\\", true, L"E:\\Apps"},
      {"plain text is expanded too", REG_SZ, L"%SystemDrive%\\Apps", true, L"E:\\Apps"},
      {"plain", REG_SZ, L"D:\\Programs", true, L"D:\\Programs"},
      {"no terminator stored", REG_SZ, L"D:\\Programs\\", false, L"D:\\Programs"},
      {"share", REG_SZ, L"\\\\server\\share\\Programs", true, L""},
      {"longer than MAX_PATH", REG_SZ, longFolder, true, longFolder},
      {"empty", REG_EXPAND_SZ, L"", true, L""},
      {"relative", REG_SZ, L"Programs", true, L""},
      {"rooted without drive", REG_SZ, L"\\Programs", true, L""},
      {"unknown reference", REG_EXPAND_SZ, L"%NoSuchVariable_Cleanup%\\Programs", true, L""},
      {"a name of the environment only", REG_EXPAND_SZ, L"%TEMP%\\Programs", true, L""},
      {"trailing dot", REG_SZ, L"D:\\Programs.\\x", true, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD bytes = static_cast<DWORD>((c.text.size() + (c.terminated ? 1 : 0)) * sizeof(wchar_t));
    SetRegistryValue(HKEY_CURRENT_USER, key, L"Folder", c.type, c.text.c_str(), bytes);
    EXPECT_EQ(ReadFolderBase(HKEY_CURRENT_USER, key, L"Folder", machine), c.expected);
  }
  SetRegistryDword(HKEY_CURRENT_USER, key, L"Number", 5);
  EXPECT_EQ(ReadFolderBase(HKEY_CURRENT_USER, key, L"Number", machine), L"");
  SetRegistryValue(HKEY_CURRENT_USER, key, L"Binary", REG_BINARY, L"D:\\P", 10);
  EXPECT_EQ(ReadFolderBase(HKEY_CURRENT_USER, key, L"Binary", machine), L"");
  EXPECT_EQ(ReadFolderBase(HKEY_CURRENT_USER, key, L"Missing", machine), L"");
  EXPECT_EQ(ReadFolderBase(HKEY_CURRENT_USER, L"Software\\CleanupFolderServicesTestMissing", L"Folder", machine), L"");
  DeleteRegistryTree(HKEY_CURRENT_USER, key);
}

// --- Word size ----------------------------------------------------------------------------------

// The answers against what the system says of itself, not against this build's word size: a
// 64-bit processor under the system means 64-bit Windows, and emulation is a 32-bit process on
// it (the 32-bit guest's Wine reports a 32-bit system).
TEST(FolderWordSize, TheAnswersMatchWhatTheSystemReportsOfItself) {
  SYSTEM_INFO native = {};
  GetNativeSystemInfo(&native);
  const WORD architecture = native.wProcessorArchitecture;
  ASSERT_NE(architecture, PROCESSOR_ARCHITECTURE_UNKNOWN);
  const bool system64 = architecture == PROCESSOR_ARCHITECTURE_AMD64 || architecture == PROCESSOR_ARCHITECTURE_ARM64 ||
                        architecture == PROCESSOR_ARCHITECTURE_IA64;
  const bool process64 = sizeof(void*) == 8;
  EXPECT_EQ(IsWindows64Bit(), system64) << "architecture " << architecture;
  EXPECT_EQ(IsWow64() != 0, system64 && !process64) << "architecture " << architecture;
}

HANDLE askedAbout = nullptr;
BOOL WINAPI ReportsWow64(HANDLE process, PBOOL wow64) {
  askedAbout = process;
  *wow64 = TRUE;
  return TRUE;
}
BOOL WINAPI ReportsNative(HANDLE process, PBOOL wow64) {
  askedAbout = process;
  *wow64 = FALSE;
  return TRUE;
}
BOOL WINAPI FailsButSaysWow64(HANDLE process, PBOOL wow64) {
  askedAbout = process;
  *wow64 = TRUE;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST(FolderWordSize, IsWow64AnswersOnlyWhatIsWow64ProcessSaysOnSuccess) {
  const struct {
    const char* name;
    FARPROC function;
    int expected;
  } cases[] = {
      {"function absent", nullptr, 0},
      {"reports emulation", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(ReportsWow64)), 1},
      {"reports none", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(ReportsNative)), 0},
      {"call fails", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(FailsButSaysWow64)), 0},
  };
  static struct {
    FARPROC function;
    std::string lookedUp;
  } lookup;
  FolderServicesCalls calls = kRealFolderServicesCalls;
  calls.findKernel32Export = [](const char* name) {
    lookup.lookedUp = name;
    return lookup.function;
  };
  const FolderServicesCalls* real = SetFolderServicesCallsForTesting(&calls);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lookup = {c.function, ""};
    askedAbout = nullptr;
    EXPECT_EQ(IsWow64(), c.expected);
    EXPECT_EQ(lookup.lookedUp, "IsWow64Process");
    if (c.function != nullptr) {
      EXPECT_EQ(askedAbout, GetCurrentProcess());
    }
  }
  SetFolderServicesCallsForTesting(real);
}

}  // namespace
