// Path rules of the folder services: joins, roots, final paths.
#pragma once
#include <string>
#include <vector>

// No Win32 here, so these rules are tested natively.

// "X:\..." or "\\server\share...": a full path.
bool IsAbsoluteFolderPath(const std::wstring& path);

// The path without its trailing backslashes.
std::wstring WithoutTrailingBackslashes(const std::wstring& path);

// folder + "\" + name with exactly one backslash between them, whether or not folder ends
// with one.
std::wstring JoinFolderEntry(const std::wstring& folder, const std::wstring& name);

// "", "\", "X:", "X:\", "\\server", "\\server\share" (trailing backslashes or not): a whole
// drive or share, which no removal here may start from.
bool IsRootOrEmpty(const std::wstring& path);

// The plain path in a final path as the system gives it for a handle: "\\?\X:\..." gives
// "X:\...", "\\?\UNC\server\share\..." gives "\\server\share\...". False for any other shape
// (a volume GUID path, a device path): such a folder has no path a program can be started by.
bool PlainPathFromFinalPath(const std::wstring& finalPath, std::wstring& plainPath);

// The folders a path passes through below its drive or share, each as a path of its own:
// "C:\a\b\" gives "C:\a" and "C:\a\b". Empty for a path that is not absolute.
std::vector<std::wstring> FoldersAlongPath(const std::wstring& path);
