// Tests of the folder path rules: joins, roots, final paths.
#include <gtest/gtest.h>

#include <string>

#include "folders/folder_paths.h"

namespace {

TEST(CleanupFolderPaths, JoinFolderEntryPutsExactlyOneBackslashBetween) {
  EXPECT_EQ(JoinFolderEntry(L"C:\\T\\{P}", L"a.txt"), L"C:\\T\\{P}\\a.txt");
  EXPECT_EQ(JoinFolderEntry(L"C:\\T\\{P}\\", L"a.txt"), L"C:\\T\\{P}\\a.txt");
  EXPECT_EQ(JoinFolderEntry(L"C:\\T\\{P}\\", L"*.*"), L"C:\\T\\{P}\\*.*");
}

TEST(CleanupFolderPaths, WithoutTrailingBackslashesRemovesOnlyTheEnd) {
  EXPECT_EQ(WithoutTrailingBackslashes(L"C:\\T\\{P}\\"), L"C:\\T\\{P}");
  EXPECT_EQ(WithoutTrailingBackslashes(L"C:\\T\\{P}\\\\"), L"C:\\T\\{P}");
  EXPECT_EQ(WithoutTrailingBackslashes(L"C:\\T\\{P}"), L"C:\\T\\{P}");
  // Backslashes alone shrink to the empty text, which IsRootOrEmpty counts as a root.
  EXPECT_EQ(WithoutTrailingBackslashes(L"\\\\"), L"");
}

struct RootCase {
  std::wstring path;
  bool root;
};

TEST(CleanupFolderPaths, IsRootOrEmptyTellsWholeDrivesAndSharesFromFolders) {
  const RootCase cases[] = {
      {L"", true},
      {L"\\", true},
      {L"C:", true},
      {L"C:\\", true},
      {L"C:\\\\", true},
      {L"\\\\server", true},
      {L"\\\\server\\share", true},
      {L"\\\\server\\share\\", true},
      {L"\\\\?\\C:\\", true},
      {L"C:\\T", false},
      {L"C:\\T\\", false},
      {L"\\T", false},
      {L"T", false},
      {L"\\\\server\\share\\T", false},
      {L"\\\\?\\C:\\T", false},
  };
  for (const RootCase& c : cases) {
    // The path is narrowed character by character for the failure message only, which works
    // because every row is ASCII.
    EXPECT_EQ(IsRootOrEmpty(c.path), c.root) << "path: " << std::string(c.path.begin(), c.path.end());
  }
}

TEST(CleanupFolderPaths, PlainPathFromFinalPathKeepsOnlyDriveAndSharePaths) {
  const struct {
    const wchar_t* finalPath;
    bool ok;
    const wchar_t* plain;
  } cases[] = {
      {L"\\\\?\\C:\\Users\\u\\AppData\\Local\\Temp\\{P}", true, L"C:\\Users\\u\\AppData\\Local\\Temp\\{P}"},
      {L"\\\\?\\UNC\\server\\share\\t\\{P}", true, L"\\\\server\\share\\t\\{P}"},
      {L"\\\\?\\Volume{0a1b2c3d-0000-0000-0000-000000000000}\\t\\{P}", false, L""},
      {L"\\Device\\HarddiskVolume1\\t\\{P}", false, L""},
      {L"C:\\t\\{P}", false, L""},
      {L"\\\\?\\", false, L""},
      {L"", false, L""},
  };
  for (const auto& c : cases) {
    std::wstring plain;
    EXPECT_EQ(PlainPathFromFinalPath(c.finalPath, plain), c.ok) << "case " << (&c - cases);
    // After a refusal only the return value is checked; what plain then holds is left open.
    if (c.ok) {
      EXPECT_EQ(plain, c.plain);
    }
  }
}

// The list runs from the top folder down and ends with the path itself, without its closing
// backslash. The drive or share root is left out, so a bare root gives an empty list, as does a
// relative path. A doubled backslash stays in the text but adds no extra entry.
TEST(CleanupFolderPaths, FoldersAlongPathListsEveryFolderBelowTheRoot) {
  using Folders = std::vector<std::wstring>;
  EXPECT_EQ(FoldersAlongPath(L"C:\\a\\b\\"), (Folders{L"C:\\a", L"C:\\a\\b"}));
  EXPECT_EQ(FoldersAlongPath(L"C:\\a\\\\b"), (Folders{L"C:\\a", L"C:\\a\\\\b"}));
  EXPECT_EQ(FoldersAlongPath(L"C:\\"), Folders{});
  EXPECT_EQ(FoldersAlongPath(L"\\\\server\\share\\t\\"), (Folders{L"\\\\server\\share\\t"}));
  EXPECT_EQ(FoldersAlongPath(L"\\\\server\\share"), Folders{});
  EXPECT_EQ(FoldersAlongPath(L"relative\\t"), Folders{});
}

}  // namespace
