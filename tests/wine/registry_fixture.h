// Registry fixtures for tests under Wine: create, set, read and delete keys and values.
#pragma once
#include <windows.h>

#include <string>

// Registry fixtures for tests under Wine (HKLM is writable there).
void DeleteRegistryTree(HKEY root, const std::wstring& path);
void SetRegistryValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                      const void* data, DWORD size);
void SetRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value);
void SetRegistryString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value);
void CreateRegistryKey(HKEY root, const std::wstring& path);
bool ReadRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD& value);
bool RegistryKeyExists(HKEY root, const std::wstring& path);
