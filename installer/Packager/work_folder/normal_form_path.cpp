// Paths the system reads as they are written.
#include "work_folder/normal_form_path.h"

#include "work_folder/work_folder_names.h"

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool LooksLikeShortAlias(const std::wstring& name) {
  if (name.find(L'~') == std::wstring::npos) return false;
  const std::size_t dot = name.find(L'.');
  const std::size_t stem = dot == std::wstring::npos ? name.size() : dot;
  const std::size_t extension = dot == std::wstring::npos ? 0 : name.size() - dot - 1;
  return stem <= 8 && extension <= 3 && name.find(L'.', stem + 1) == std::wstring::npos;
}

}  // namespace

bool IsNormalFormPath(const std::wstring& path) {
  if (path.size() < 3 || !IsAsciiLetter(path[0]) || path[1] != L':' || path[2] != L'\\') return false;
  std::size_t at = 3;
  while (at < path.size()) {
    const std::size_t end = path.find(L'\\', at);
    const std::wstring component = path.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    // An empty component is a doubled separator (a lone trailing backslash ends the loop).
    if (!IsPlainFolderName(component) || LooksLikeShortAlias(component)) return false;
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  return true;
}
