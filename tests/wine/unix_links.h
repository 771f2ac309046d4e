// Folder links for tests, on Windows and under Wine.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Folder links for tests. Windows makes them with CreateSymbolicLinkW; Wine 8 makes nothing
// (and says it did) but shows a Unix symbolic link to a folder as a reparse point, so under
// Wine /bin/ln makes it.
bool UnderWine();
bool IsLinkAt(const std::wstring& path);
std::string UnixPathOf(const std::wstring& path);
std::wstring DosPathOf(const char* unixPath);
bool StartUnixProgram(const char* program, const std::string& arguments);
bool WaitUntil(const std::function<bool()>& condition);
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
void RemoveFolderLink(const std::wstring& link);
// RemoveWorkFolderLeftovers, and the links among them too (Wine's own calls cannot remove a
// folder link).
void ClearWorkFolderLeftovers();
