// Registry fixtures for tests under Wine: create, set, read and delete keys and values.
#include "registry_fixture.h"

// Both results are dropped, so deleting a key that does not exist is no error. The second call
// takes the key itself, should it still stand once its contents are gone.
void DeleteRegistryTree(HKEY root, const std::wstring& path) { RegDeleteTreeW(root, path.c_str()); RegDeleteKeyW(root, path.c_str()); }

void CreateRegistryKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    RegCloseKey(key);
  }
}

// Creates the key when it is missing. A failure is not reported, so a test sees it only by reading
// back. `size` is in bytes.
void SetRegistryValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                      const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

void SetRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value) {
  SetRegistryValue(root, path, name, REG_DWORD, &value, sizeof value);
}

void SetRegistryString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value) {
  // The size counts the terminating null: "ab" is stored as 3 * 2 = 6 bytes.
  SetRegistryValue(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool ReadRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD& value) {
  DWORD size = sizeof value;
  DWORD type = 0;
  // Any type is let through, so the type is checked afterwards; `value` may have been overwritten
  // even when this returns false.
  return RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_ANY, &type, &value, &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

bool RegistryKeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

SavedRegistryValue::SavedRegistryValue(HKEY root, const wchar_t* key, const wchar_t* value)
    : root_(root), key_(key), value_(value) {
  DWORD size = 0;
  // Asks only for type and size. Without RRF_NOEXPAND a REG_EXPAND_SZ such as %ProgramFiles% would
  // be put back with its reference already expanded.
  present_ = RegGetValueW(root, key, value, RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &size) == ERROR_SUCCESS;
  if (present_) {
    data_.resize(size);
    present_ =
        RegGetValueW(root, key, value, RRF_RT_ANY | RRF_NOEXPAND, &type_, data_.data(), &size) == ERROR_SUCCESS;
    // The second read may report fewer bytes than the first asked for; only those are kept for
    // writing back.
    data_.resize(size);
  }
}

SavedRegistryValue::~SavedRegistryValue() {
  if (present_) {
    SetRegistryValue(root_, key_, value_, type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    // Only the value goes; a key created meanwhile to hold it stays.
    RegDeleteKeyValueW(root_, key_.c_str(), value_.c_str());
  }
}
