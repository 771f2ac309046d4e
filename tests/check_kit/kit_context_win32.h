// What every case of the check kit needs: the launcher under check, the kit's own files, the
// system it runs on, and what could not be put back.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct KitContext {
  std::wstring launcher;        // the launcher under check (--launcher, else the kit's own)
  std::wstring checker;         // this program
  std::wstring plantedLibrary;  // the logging DLL, beside this program
  std::wstring scratch;         // the run's own folder in the user's temp folder, removed at the end
  bool underWine = false;       // ntdll exports wine_get_version
  bool nativeIs64 = false;      // the machine's word size, not this program's
  bool systemTempBefore = false;  // SystemTemp was there before the kit's first run (Windows made it)
  std::vector<std::string> leftovers;  // what the kit changed and could not put back
};

// The folder a path lies in (no trailing backslash).
std::wstring FolderOfPath(const std::wstring& path);

// Whether this is Wine: its ntdll says so; Windows' never does.
bool RunningUnderWine();

// Whether the machine is 64-bit, whatever this program's word size: a 32-bit program under
// WOW64 says so, a 64-bit one reads the native processor.
bool NativeSystemIs64Bit();

// Polls `done` every 50 ms until it holds or `timeoutMs` has passed.
template <typename Condition>
bool WaitFor(Condition done, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
}

// A fresh folder `name` in the kit's scratch folder.
std::wstring FreshKitFolder(const KitContext& kit, const std::wstring& name);
