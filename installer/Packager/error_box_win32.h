// The launcher's error box and the caption every box it shows carries.
#pragma once
#include "launcher_error.h"

// Caption of every box the launcher shows; a constant, not read from the string table.
constexpr wchar_t kProductTitle[] = L"Vantrel PQ Virtual Port Driver Ver.8.70a";

// MessageBoxW with no owner, the catalogue's text for `code`, MB_OK | MB_ICONERROR.
void ShowErrorBox(LauncherError code);
