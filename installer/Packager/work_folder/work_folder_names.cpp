// Names around the work folder: the plain-name check and the move-aside name.
#include "work_folder/work_folder_names.h"

namespace {

std::wstring Hex(std::uint32_t value) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$: Win32 resolves these to a device in any
// folder, also followed by an extension or by spaces ("nul.txt", "con .x").
bool IsDeviceName(const std::wstring& name) {
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = AsciiUpper(c);
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
      stem == L"CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'0' && stem[3] <= L'9';
}

}  // namespace

bool IsPlainFolderName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) return false;
  // Control characters are invalid in Win32 names (U+0000 would end the path early); DEL is
  // valid but invisible, so a name holding it reads like another one in every listing.
  for (const wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsDeviceName(name);
}

std::wstring MoveAsideName(const std::wstring& name, std::uint32_t processId, std::uint32_t tick,
                           std::uint32_t attempt) {
  return name + L"." + Hex(processId) + L"-" + Hex(tick) + L"-" + Hex(attempt) + L".old";
}
