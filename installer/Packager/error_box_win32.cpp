// The launcher's error box: the catalogue's text under the product caption.
#include "error_box_win32.h"

#include <windows.h>

#include "message_catalog.h"

void ShowErrorBox(LauncherError code) {
  const std::wstring text = GetMessageText(code);
  MessageBoxW(nullptr, text.c_str(), kProductTitle, MB_OK | MB_ICONERROR);
}
