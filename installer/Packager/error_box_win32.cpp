// The launcher's error box: the catalogue's text under the product caption.
#include "error_box_win32.h"

#include <windows.h>

#include "launcher_version.h"
#include "message_catalog.h"

// The window title's text, compiled in rather than read from the string table: a box can come
// before the control window has loaded its texts, and must have its caption even then.
constexpr wchar_t kProductTitle[] = L"" LAUNCHER_TITLE_TEXT;

void ShowErrorBox(LauncherError code) {
  const std::wstring text = GetMessageText(code);
  MessageBoxW(nullptr, text.c_str(), kProductTitle, MB_OK | MB_ICONERROR);
}
