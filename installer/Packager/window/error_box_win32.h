// The launcher's error box.
#pragma once
#include "launcher_error.h"

// MessageBoxW with no owner, the catalogue's text for `code` under the product title,
// MB_OK | MB_ICONERROR; nothing at all when the process's window station is not the visible one
// (or its flags cannot be read): no one could answer the box, and the run would never end. The
// caller's exit code is the same either way.
void ShowErrorBox(LauncherError code);
