// The launcher's error box.
#pragma once
#include "launcher_error.h"

// MessageBoxW with no owner, the catalogue's text for `code` under the product title,
// MB_OK | MB_ICONERROR.
void ShowErrorBox(LauncherError code);
