// Registry fixtures for tests under Wine: create, set, read and delete keys and values.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Registry fixtures for tests under Wine (HKLM is writable there).
void DeleteRegistryTree(HKEY root, const std::wstring& path);
void SetRegistryValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                      const void* data, DWORD size);
void SetRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value);
void SetRegistryString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value);
void CreateRegistryKey(HKEY root, const std::wstring& path);
bool ReadRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD& value);
bool RegistryKeyExists(HKEY root, const std::wstring& path);

// One registry value, put back as it was (or deleted again) when the owner goes.
class SavedRegistryValue {
 public:
  SavedRegistryValue(HKEY root, const wchar_t* key, const wchar_t* value);
  ~SavedRegistryValue();
  SavedRegistryValue(const SavedRegistryValue&) = delete;
  SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;
  bool present() const { return present_; }

 private:
  HKEY root_;
  std::wstring key_;
  std::wstring value_;
  bool present_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> data_;
};
