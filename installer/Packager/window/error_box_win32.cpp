// The launcher's error box: the catalogue's text under the product caption, only where someone
// can see it.
#include "window/error_box_win32.h"

#include <windows.h>

#include "launcher_version.h"
#include "window/message_catalog.h"

namespace {

// The window title's text, compiled in rather than read from the string table: a box can come
// before the control window has loaded its texts, and must have its caption even then.
constexpr wchar_t kProductTitle[] = L"" LAUNCHER_TITLE_TEXT;

// Whether this process's window station is the one a user sees. A deployment tool or a service
// runs the launcher on another one (session 0, a service's station): a box there never gets its
// OK, and MessageBoxW would hold the run until the tool gives up on it. When the flags cannot be
// read, the answer is no: a missed box loses only the text, the exit code still says what
// happened, while a box no one can see hangs the run for good.
bool OnVisibleWindowStation() {
  const HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

void ShowErrorBox(LauncherError code) {
  if (!OnVisibleWindowStation()) return;
  const std::wstring text = GetMessageText(code);
  MessageBoxW(nullptr, text.c_str(), kProductTitle, MB_OK | MB_ICONERROR);
}
