// Tests of the folder settings' expansion against the machine's values, and plain drive paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folders/machine_folder_text.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// What a 32-bit launcher on 64-bit Windows 10 reads from the machine.
const std::vector<MachineVariable> kMachine = {
    {L"SystemRoot", L"C:\\Windows"},
    {L"windir", L"C:\\Windows"},
    {L"SystemDrive", L"C:"},
    {L"ProgramFiles", L"C:\\Program Files (x86)"},
    {L"ProgramData", L"C:\\ProgramData"},
    {L"ALLUSERSPROFILE", L"C:\\ProgramData"},
};

// Every reference comes from the table or the text names no folder: the process's environment
// (the user's, in an elevated run) is never asked, so a name missing here is a refusal.
TEST(MachineFolderText, ExpandsOnlyNamesOfTheTable) {
  const struct {
    std::wstring text;
    bool expands;
    std::wstring expected;
  } cases[] = {
      {L"%ProgramFiles%", true, L"C:\\Program Files (x86)"},
      {L"%programfiles%\\", true, L"C:\\Program Files (x86)\\"},
      {L"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs", true,
       L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {L"%ALLUSERSPROFILE%\\Start Menu\\Programs", true, L"C:\\ProgramData\\Start Menu\\Programs"},
      {L"%SystemDrive%%SystemRoot%", true, L"C:C:\\Windows"},  // expanded, judged as a path later
      {L"D:\\Apps", true, L"D:\\Apps"},
      {L"", true, L""},
      {L"%TEMP%\\Programs", false, L""},           // a name the user sets
      {L"%USERPROFILE%\\Programs", false, L""},
      {L"%ProgramFiles(x86)%", false, L""},        // not in the table: no fallback
      {L"%ProgramFiles", false, L""},              // not closed
      {L"C:\\100%", false, L""},
      {L"%%\\Programs", false, L""},               // an empty name
      {L"%Program%Files%", false, L""},            // "Program" is no name of the table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    std::wstring expanded = L"untouched";
    EXPECT_EQ(ExpandMachineReferences(c.text, kMachine, expanded), c.expands);
    EXPECT_EQ(expanded, c.expands ? c.expected : L"untouched");
  }
}

// A value of the table is put in as it stands: a reference inside it is never expanded, and the
// whole text is refused, so nothing expands twice.
TEST(MachineFolderText, RefusesNestedReferencesAndEmptyValues) {
  const std::vector<MachineVariable> table = {
      {L"ProgramFiles", L"%USERPROFILE%\\Apps"},
      {L"ProgramData", L""},
      {L"SystemDrive", L"C:"},
  };
  std::wstring expanded;
  EXPECT_FALSE(ExpandMachineReferences(L"%ProgramFiles%", table, expanded));
  EXPECT_FALSE(ExpandMachineReferences(L"%ProgramData%\\Programs", table, expanded));
  EXPECT_TRUE(ExpandMachineReferences(L"%SystemDrive%\\Apps", table, expanded));
  EXPECT_EQ(expanded, L"C:\\Apps");
  EXPECT_FALSE(ExpandMachineReferences(L"%SystemDrive%\\Apps", {}, expanded));
}

TEST(MachineFolderText, PlainDrivePathsOnly) {
  const struct {
    std::wstring path;
    bool plain;
  } cases[] = {
      {L"C:\\Program Files", true},
      {L"C:\\Program Files\\", true},
      {L"d:\\Apps (x86)\\Start Menu", true},
      {L"C:\\", true},
      {L"C:\\Program Files\\\\", false},  // doubled separator
      {L"C:\\Program Files\\\\VANTREL", false},
      {L"C:\\Program Files.", false},      // Windows drops a trailing dot
      {L"C:\\Program Files \\x", false},   // and a trailing space
      {L"C:\\a\\.\\b", false},
      {L"C:\\a\\..\\b", false},
      {L"C:\\..", false},
      {L"C:", false},
      {L"C:Program Files", false},
      {L"C:/Program Files", false},
      {L"C:\\a/b", false},
      {L"C:\\a:stream", false},
      {L"C:\\a*", false},
      {L"\\\\server\\share\\Programs", false},
      {L"\\\\?\\C:\\Program Files", false},
      {L"\\\\.\\C:\\Program Files", false},
      {L"\\Program Files", false},
      {L"Program Files", false},
      {L"1:\\Program Files", false},
      {L"", false},
      // Device names, which Win32 opens as the device in any folder, with or without extension.
      {L"C:\\work\\CON", false},
      {L"C:\\work\\NUL.txt", false},
      {L"C:\\COM1\\Programs", false},
      {L"C:\\work\\lpt3.log\\", false},
      {L"C:\\work\\CONIN$", false},
      {L"C:\\work\\COMA", true},
      {L"C:\\work\\CONSOLE", true},
      {L"\\\\.\\COM1", false},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Programs", false},
      // Short (8.3) aliases: each names whatever long name holds it when it is opened.
      {L"C:\\PROGRA~1", false},
      {L"C:\\PROGRA~2\\VANTREL", false},
      {L"C:\\ProgramData\\MICROS~1\\Windows", false},
      {L"C:\\docs\\READ~1.TXT", false},
      {L"C:\\Program Files~old", true},  // longer than an alias can be
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainDrivePath(c.path), c.plain) << Narrow(c.path);
}

// What a registry text may become as a base folder: only a plain drive path after expansion,
// never one that would let "\VANTREL" land at a drive root or below the current folder.
TEST(MachineFolderText, MachineFolderBaseKeepsOnlyPlainDrivePathsWithoutTrailingBackslash) {
  const struct {
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {L"%ProgramFiles%", L"C:\\Program Files (x86)"},
      {L"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\",
       L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {L"C:\\Program Files", L"C:\\Program Files"},
      {L"C:\\", L"C:"},  // + "\VANTREL" is still below the root
      {L"%SystemDrive%\\", L"C:"},
      {L"%SystemDrive%", L""},  // "C:" alone is the current folder of drive C
      {L"%SystemDrive%%SystemRoot%", L""},
      {L"%TEMP%", L""},
      {L"%ProgramFiles%\\..\\Users\\me", L""},
      {L"\\\\server\\share\\Programs", L""},
      {L"", L""},
      {L"\\", L""},
      {L"Program Files", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(MachineFolderBase(c.text, kMachine), c.expected) << Narrow(c.text);
}

TEST(MachineFolderText, SystemFolderNamesComeFromTheSystemWindowsFolder) {
  const std::vector<MachineVariable> names = SystemFolderVariables(L"D:\\WINNT\\");
  ASSERT_EQ(names.size(), 3u);
  std::wstring expanded;
  ASSERT_TRUE(ExpandMachineReferences(L"%SystemRoot%|%windir%|%SystemDrive%", names, expanded));
  EXPECT_EQ(expanded, L"D:\\WINNT|D:\\WINNT|D:");
  for (const wchar_t* odd : {L"", L"C:\\", L"C:", L"\\\\server\\share\\Windows", L"C:\\Win\\..\\x", L"Windows"}) {
    EXPECT_TRUE(SystemFolderVariables(odd).empty()) << Narrow(odd);
  }
}

// Windows 2000 and XP keep the all-users profile as a name below the profiles folder; later
// systems keep ProgramData alone.
TEST(MachineFolderText, AllUsersProfileFromTheProfileList) {
  const struct {
    const char* name;
    std::wstring programData;
    std::wstring profilesDirectory;
    std::wstring allUsersName;
    std::wstring expected;
  } cases[] = {
      {"Vista and later", L"C:\\ProgramData", L"C:\\Users", L"", L"C:\\ProgramData"},
      {"XP", L"", L"C:\\Documents and Settings", L"All Users", L"C:\\Documents and Settings\\All Users"},
      {"XP, profiles folder with backslash", L"", L"C:\\Documents and Settings\\", L"All Users",
       L"C:\\Documents and Settings\\All Users"},
      {"a path for a name", L"", L"C:\\Documents and Settings", L"..\\Users\\me", L""},
      {"a dotted name", L"", L"C:\\Documents and Settings", L"All Users.", L""},
      {"a device for a name", L"", L"C:\\Documents and Settings", L"NUL", L""},
      {"a name without its folder", L"C:\\ProgramData", L"", L"All Users", L""},
      {"nothing", L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllUsersProfileFolder(c.programData, c.profilesDirectory, c.allUsersName), c.expected) << c.name;
  }
}

}  // namespace
