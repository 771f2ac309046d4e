// The check kit's planted fault comctl32_import (cmake/CheckKitFaults.cmake), forced into one
// copy of main_win32.cpp, never into the product: the common controls are started through an
// import of comctl32 again instead of the load from the system folder. comctl32 is no KnownDLL,
// so the loader resolves that import before wWinMain, by a search that looks in the launcher's
// own folder first: a comctl32.dll planted beside the launcher is loaded.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "support/system_library_win32.h"

inline HMODULE PlantedImportedCommonControls(const wchar_t*) {
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  return nullptr;  // started through the import: the product's own load and lookup are skipped
}
#define LoadSystemFolderLibrary(name) PlantedImportedCommonControls(name)
