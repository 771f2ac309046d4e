// Path rules of the folder services: joins, roots, final paths.
#include "folders/folder_paths.h"

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Only the two leading backslashes count, so callers check for themselves that a server and a
// share follow.
bool IsUncPath(const std::wstring& path) { return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\'; }

// Number of non-empty components after the leading "\\" of a UNC path.
std::size_t UncComponentCount(const std::wstring& path) {
  std::size_t count = 0;
  bool inComponent = false;
  for (std::size_t i = 2; i < path.size(); ++i) {
    if (path[i] == L'\\') {
      // A run of backslashes ends a component once, so "\\server\\share\" still counts 2.
      inComponent = false;
    } else if (!inComponent) {
      inComponent = true;
      ++count;
    }
  }
  return count;
}

}  // namespace

bool IsAbsoluteFolderPath(const std::wstring& path) {
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return true;
  if (!IsUncPath(path)) return false;
  // "\\server\share": both parts present, the server right after the two backslashes.
  const std::size_t serverEnd = path.find(L'\\', 2);
  // A backslash at index 2 means an empty server name, as in "\\\share"; none at all means no
  // share was given.
  if (serverEnd == 2 || serverEnd == std::wstring::npos) return false;
  return serverEnd + 1 < path.size() && path[serverEnd + 1] != L'\\';
}

std::wstring WithoutTrailingBackslashes(const std::wstring& path) {
  // A path of nothing but backslashes has no last character to keep and gives an empty string,
  // which IsRootOrEmpty counts as a root.
  const std::size_t last = path.find_last_not_of(L'\\');
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

std::wstring JoinFolderEntry(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

bool IsRootOrEmpty(const std::wstring& path) {
  // Components are counted on the untrimmed path: "\\server\share\" has 2 and is a root,
  // "\\server\share\a" has 3 and is not.
  if (IsUncPath(path)) return UncComponentCount(path) <= 2;
  const std::wstring trimmed = WithoutTrailingBackslashes(path);
  if (trimmed.empty()) return true;
  return trimmed.size() == 2 && IsAsciiLetter(trimmed[0]) && trimmed[1] == L':';
}

bool PlainPathFromFinalPath(const std::wstring& finalPath, std::wstring& plainPath) {
  static const wchar_t kLocal[] = L"\\\\?\\";
  static const wchar_t kUnc[] = L"\\\\?\\UNC\\";
  // The longer prefix is tried first because it also starts with "\\?\"; the other order would
  // turn "\\?\UNC\server\share" into "UNC\server\share".
  if (finalPath.compare(0, 8, kUnc) == 0) {
    plainPath = L"\\\\" + finalPath.substr(8);
  } else if (finalPath.compare(0, 4, kLocal) == 0) {
    plainPath = finalPath.substr(4);
  } else {
    return false;
  }
  // A volume GUID path passes the prefix test and is refused here, so plainPath can be changed
  // even when the result is false.
  return IsAbsoluteFolderPath(plainPath);
}

std::vector<std::wstring> FoldersAlongPath(const std::wstring& path) {
  std::vector<std::wstring> folders;
  if (!IsAbsoluteFolderPath(path)) return folders;
  // Past "X:\" or "\\server\share\": the root itself is never a link of anyone's making.
  std::size_t at = 3;
  if (IsUncPath(path)) {
    const std::size_t share = path.find(L'\\', 2);
    at = path.find(L'\\', share + 1);
    // "\\server\share" without a further backslash has nothing below its root.
    if (at == std::wstring::npos) return folders;
    ++at;
  }
  while (at < path.size()) {
    std::size_t end = path.find(L'\\', at);
    if (end == std::wstring::npos) end = path.size();
    // Doubled backslashes leave end equal to at and add no entry: "C:\a\\b" gives "C:\a" and
    // "C:\a\\b".
    if (end > at) folders.push_back(path.substr(0, end));
    at = end + 1;
  }
  return folders;
}
