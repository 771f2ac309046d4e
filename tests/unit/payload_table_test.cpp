// The payload table (payload_folders.def, payload_files.def) as the code sees it. The resource
// script is generated from the same files, so a fault here is a fault in the product.
#include <gtest/gtest.h>

#include <cwctype>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "payload/payload_table.h"
#include "resource_ids.h"

namespace {

// Holds the payload table to the rules that writing the files depends on: ids used once, parents
// listed before their subfolders, plain file names, and no path written twice. The tests only read
// the install rows, the cleanup rows and the folder tree, so they can run in any order. A row
// names its folder by number; FindPayloadFolder finds the tree entry and PathOf joins its path to
// the file name. AllEntries points into both row tables, so one loop can check a rule for both,
// and Folded makes path comparisons ignore case.
std::vector<const PayloadEntry*> AllEntries() {
  std::vector<const PayloadEntry*> all;
  for (const PayloadEntry& e : InstallPayload) all.push_back(&e);
  for (const PayloadEntry& e : CleanupPayload) all.push_back(&e);
  return all;
}

// Windows compares file names without regard to case.
std::wstring Folded(const std::wstring& text) {
  std::wstring out = text;
  // Works on one wchar_t at a time, so the length stays the same; "Setup.EXE" and "setup.exe" give
  // one key.
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// A number without a folder yields the bare file name. Cleanup rows, with folder number 0, are
// therefore compared as if they lay in the top folder, whose path is empty.
std::wstring PathOf(const PayloadEntry& e) {
  const PayloadFolder* folder = FindPayloadFolder(e.folderNumber);
  const std::wstring base = folder ? folder->relativePath : L"";
  return base.empty() ? e.fileName : base + L"\\" + e.fileName;
}

TEST(PayloadTable, EveryResourceIdBelongsToExactlyOneRowWithinTheRange) {
  std::map<int, int> uses;
  for (const PayloadEntry* e : AllEntries()) {
    ++uses[e->resourceId];
    EXPECT_GE(e->resourceId, 104) << "row " << e->row;
    EXPECT_LE(e->resourceId, 214) << "row " << e->row;
  }
  // 77 install rows and 3 cleanup rows.
  EXPECT_EQ(uses.size(), 80u);
  for (const auto& [id, count] : uses) EXPECT_EQ(count, 1) << "resource id " << id;
}

TEST(PayloadTable, InstallAndCleanupIdsAreTheProductsIds) {
  struct Range {
    int first, last;
  };
  const Range installRanges[] = {{104, 107}, {110, 113}, {117, 122}, {125, 125}, {140, 147},
                                 {151, 156}, {164, 208}, {210, 210}, {212, 212}, {214, 214}};
  const Range cleanupRanges[] = {{148, 150}};
  // Both ends belong to a range: {104, 107} gives 104, 105, 106 and 107.
  auto expand = [](const auto& ranges) {
    std::set<int> ids;
    for (const Range& r : ranges)
      for (int id = r.first; id <= r.last; ++id) ids.insert(id);
    return ids;
  };
  // Sets hide a repeated id, which the test above catches; this comparison finds ids that are
  // absent or do not belong.
  std::set<int> install, cleanup;
  for (const PayloadEntry& e : InstallPayload) install.insert(e.resourceId);
  for (const PayloadEntry& e : CleanupPayload) cleanup.insert(e.resourceId);
  EXPECT_EQ(install, expand(installRanges));
  EXPECT_EQ(cleanup, expand(cleanupRanges));
}

TEST(PayloadTable, InstallRowsAreNumberedOneToSeventySevenInOrder) {
  for (std::size_t i = 0; i < kInstallPayloadCount; ++i) {
    EXPECT_EQ(InstallPayload[i].row, static_cast<int>(i) + 1) << "position " << i;
  }
  for (const PayloadEntry& e : CleanupPayload) {
    EXPECT_EQ(e.row, 0) << "cleanup resource " << e.resourceId;
    // 0 matches no folder of the tree, whose numbers start at 1.
    EXPECT_EQ(e.folderNumber, 0) << "cleanup resource " << e.resourceId;
  }
}

TEST(PayloadTable, FolderTreeHasTwentyOneFoldersEachCreatedAfterItsParent) {
  ASSERT_EQ(std::size(PayloadFolderTree), 21u);
  // The top folder must come first: its empty path goes into `created` and is the parent that
  // first-level folders look up.
  EXPECT_STREQ(PayloadFolderTree[0].relativePath, L"");
  std::set<std::wstring> created;
  for (std::size_t i = 0; i < kPayloadFolderCount; ++i) {
    const PayloadFolder& f = PayloadFolderTree[i];
    const std::wstring path = f.relativePath;
    EXPECT_EQ(f.number, static_cast<int>(i) + 1) << "position " << i;
    // Compares addresses, so the lookup must return the tree's own entry.
    EXPECT_EQ(FindPayloadFolder(f.number), &f);
    if (i > 0) {
      // Stops the test here, because front() and back() are undefined on an empty string.
      ASSERT_FALSE(path.empty()) << "folder " << f.number;
      EXPECT_NE(path.front(), L'\\') << "folder " << f.number;
      EXPECT_NE(path.back(), L'\\') << "folder " << f.number;
      EXPECT_EQ(path.find(L'/'), std::wstring::npos) << "folder " << f.number;
      // CreateDirectoryW makes one level at a time: the parent must come earlier.
      const std::size_t slash = path.rfind(L'\\');
      // "a\b" has the parent "a"; a path without a backslash has the top folder as its parent.
      const std::wstring parent = slash == std::wstring::npos ? L"" : path.substr(0, slash);
      EXPECT_EQ(created.count(Folded(parent)), 1u) << "folder " << f.number;
    }
    // Added only after its own check, so the set holds just the earlier folders; a repeated path
    // makes the insertion fail.
    EXPECT_TRUE(created.insert(Folded(path)).second) << "folder " << f.number << " twice";
  }
}

// Each folder is created below its parent's handle under its own last name.
TEST(PayloadTable, ParentRowAndNameRebuildEveryFolderPath) {
  EXPECT_EQ(PayloadFolderParentRow(0), kNoPayloadFolderRow);
  for (std::size_t row = 1; row < kPayloadFolderCount; ++row) {
    const std::size_t parent = PayloadFolderParentRow(row);
    // Ends the test before a bad value, such as the one for no parent, is used as an index.
    ASSERT_LT(parent, row) << "row " << row;
    const std::wstring parentPath = PayloadFolderTree[parent].relativePath;
    const std::wstring rebuilt = (parentPath.empty() ? L"" : parentPath + L"\\") + PayloadFolderName(row);
    EXPECT_EQ(rebuilt, PayloadFolderTree[row].relativePath) << "row " << row;
  }
  // Rows count from 0 and folder numbers from 1, so row 4 is folder number 5.
  EXPECT_EQ(PayloadFolderName(4), L"PQUSB64");
  EXPECT_EQ(PayloadFolderParentRow(4), 2u);
}

TEST(PayloadTable, FindPayloadFolderRejectsNumbersOutsideTheTree) {
  // 22 is the first number past the 21 folders.
  const int outside[] = {0, -1, 22, 1000};
  for (int number : outside) EXPECT_EQ(FindPayloadFolder(number), nullptr) << number;
}

TEST(PayloadTable, EveryInstallRowNamesAValidFolderAndAPlainFileName) {
  // Cleanup rows are left out because their folder number 0 is not in the tree.
  for (const PayloadEntry& e : InstallPayload) {
    EXPECT_NE(FindPayloadFolder(e.folderNumber), nullptr) << "row " << e.row;
  }
  for (const PayloadEntry* e : AllEntries()) {
    const std::wstring name = e->fileName;
    EXPECT_FALSE(name.empty()) << "resource " << e->resourceId;
    // Windows forbids these characters in file names; a separator would also move the file into
    // another folder.
    EXPECT_EQ(name.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos) << "resource " << e->resourceId;
  }
}

TEST(PayloadTable, NoTwoRowsWriteTheSameFile) {
  std::map<std::wstring, int> writers;
  for (const PayloadEntry* e : AllEntries()) {
    // When the path is already there, emplace keeps the old entry and returns it, so the message
    // can name both resources.
    const auto [it, inserted] = writers.emplace(Folded(PathOf(*e)), e->resourceId);
    EXPECT_TRUE(inserted) << "resources " << it->second << " and " << e->resourceId
                          << " write the same file";
  }
}

TEST(PayloadTable, OneStringIdNamesOneText) {
  // A string-table entry has one text; rows that share a string id must agree on it.
  std::map<int, std::wstring> names;
  for (const PayloadEntry* e : AllEntries()) {
    const auto [it, inserted] = names.emplace(e->nameStringId, e->fileName);
    if (!inserted) {
      // The exact text counts here, including case, unlike in the path comparison.
      EXPECT_EQ(it->second, e->fileName) << "string " << e->nameStringId;
    }
  }
}

TEST(PayloadTable, TheSetupProgramRowIsTheSetupStringAtTheTop) {
  int rows = 0;
  for (const PayloadEntry& e : InstallPayload) {
    if (e.nameStringId != kSetupProgramStringId) continue;
    ++rows;
    EXPECT_EQ(e.folderNumber, 1);
    EXPECT_STREQ(e.fileName, L"setup.exe");
  }
  // Without this count the test would pass if no row used the setup string at all.
  EXPECT_EQ(rows, 1);
}

}  // namespace
