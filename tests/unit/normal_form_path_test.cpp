// Tests of the paths the system reads as written.
#include <gtest/gtest.h>

#include <string>

#include "work_folder/normal_form_path.h"

namespace {

// The paths here are ASCII.
std::string Narrow(const std::wstring& path) { return "'" + std::string(path.begin(), path.end()) + "'"; }

TEST(NormalFormPath, OnlyPathsEveryWin32CallReadsAsWrittenPass) {
  const struct {
    const wchar_t* path;
    bool expected;
  } cases[] = {
      {L"C:\\windows\\SystemTemp\\{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}\\", true},
      {L"C:\\windows\\SystemTemp\\{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}\\setup.exe", true},
      {L"c:\\Windows", true},
      {L"C:\\", true},
      {L"C:\\x\\PQCOMUSBCLN.dll", true},
      // Trailing dots and spaces, which Win32 drops from every component.
      {L"C:\\x\\t.\\{code}\\", false},
      {L"C:\\x\\t..\\{code}", false},
      {L"C:\\x\\t \\{code}", false},
      {L"C:\\x\\t. \\{code}", false},
      {L"C:\\x\\t\\setup.exe.", false},
      {L"C:\\x\\t\\setup.exe ", false},
      // Segments that fold.
      {L"C:\\x\\.\\t", false},
      {L"C:\\x\\..\\t", false},
      {L"C:\\x\\t\\..", false},
      // Doubled and foreign separators.
      {L"C:\\x\\\\t", false},
      {L"C:\\\\x", false},
      {L"C:\\x\\t\\\\", false},
      {L"C:\\x/t", false},
      {L"C:/x", false},
      // Short aliases, as Windows and Wine make them.
      {L"C:\\PROGRA~1\\x", false},
      {L"C:\\x\\SYST~KQ2\\{code}", false},
      {L"C:\\x\\t\\SETUP~1.EXE", false},
      {L"C:\\x\\A~B.TXT", false},
      {L"C:\\x\\longer-name~1-than-eight", true},
      {L"C:\\x\\{5B1E0~1", false},
      // Prefixes that skip or change the parsing, and what is not a drive path.
      {L"\\\\?\\C:\\x\\t", false},
      {L"\\\\.\\C:\\x\\t", false},
      {L"\\\\?\\UNC\\server\\share\\x", false},
      {L"\\\\server\\share\\x", false},
      {L"C:x\\t", false},
      {L"x\\t", false},
      {L"", false},
      {L"1:\\x", false},
      // Device names, in any folder, with an extension or trailing spaces.
      {L"C:\\x\\NUL", false},
      {L"C:\\x\\con.txt", false},
      {L"C:\\x\\COM1\\t", false},
      {L"C:\\x\\lpt9.log", false},
      {L"C:\\x\\CONOUT$", false},
      {L"C:\\x\\COMA", true},
      // Streams and wildcards.
      {L"C:\\x\\setup.exe::$DATA", false},
      {L"C:\\x\\t:stream", false},
      {L"C:\\x\\*", false},
      {L"C:\\x\\set?p.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNormalFormPath(c.path), c.expected) << Narrow(c.path);
}

}  // namespace
