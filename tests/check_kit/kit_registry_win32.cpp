// Registry values the kit changes for a run (kit_registry_win32.h).
#include "kit_registry_win32.h"

#include "scoped_handles_win32.h"
#include "standin_win32.h"

namespace {

std::string Name(const RegistryValueSnapshot& at) {
  const char* root = at.root == HKEY_LOCAL_MACHINE ? "HKLM" : at.root == HKEY_CURRENT_USER ? "HKCU" : "?";
  return std::string(root) + "\\" + standin::Utf8(at.key) + " value " + standin::Utf8(at.value);
}

bool SameAs(const RegistryValueSnapshot& a, const RegistryValueSnapshot& b) {
  return a.keyExisted == b.keyExisted && a.present == b.present && (!a.present || (a.type == b.type && a.data == b.data));
}

}  // namespace

RegistryValueSnapshot TakeRegistrySnapshot(HKEY root, const std::wstring& key, const std::wstring& value) {
  RegistryValueSnapshot snapshot;
  snapshot.root = root;
  snapshot.key = key;
  snapshot.value = value;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return snapshot;
  const ScopedRegistryKey held(opened);
  snapshot.keyExisted = true;
  DWORD size = 0;
  if (RegQueryValueExW(opened, value.c_str(), nullptr, &snapshot.type, nullptr, &size) != ERROR_SUCCESS) return snapshot;
  snapshot.data.resize(size);
  if (RegQueryValueExW(opened, value.c_str(), nullptr, &snapshot.type, snapshot.data.data(), &size) == ERROR_SUCCESS) {
    snapshot.data.resize(size);
    snapshot.present = true;
  }
  return snapshot;
}

bool WriteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& value, DWORD type, const void* data,
                        DWORD size) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const ScopedRegistryKey held(opened);
  return RegSetValueExW(opened, value.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

std::string PutRegistryBack(const RegistryValueSnapshot& before) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(before.root, before.key.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &opened) == ERROR_SUCCESS) {
    const ScopedRegistryKey held(opened);
    if (before.present) {
      RegSetValueExW(opened, before.value.c_str(), 0, before.type, before.data.data(),
                     static_cast<DWORD>(before.data.size()));
    } else {
      RegDeleteValueW(opened, before.value.c_str());
    }
  }
  if (!before.keyExisted) RegDeleteKeyW(before.root, before.key.c_str());  // fails, and stays, when not empty
  const RegistryValueSnapshot now = TakeRegistrySnapshot(before.root, before.key, before.value);
  if (SameAs(now, before)) return std::string();
  return Name(before) + (before.keyExisted ? " not put back" : ": the key the kit made is still there");
}
