// Registry values the kit changes for a run, taken as they were and put back.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct RegistryValueSnapshot {
  HKEY root = nullptr;
  std::wstring key;
  std::wstring value;
  bool keyExisted = false;
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

RegistryValueSnapshot TakeRegistrySnapshot(HKEY root, const std::wstring& key, const std::wstring& value);

// Writes the value (and makes the key when missing); false when it cannot.
bool WriteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& value, DWORD type, const void* data,
                        DWORD size);

// Puts the value back as it was, and removes the key again when the kit made it (only when it
// holds nothing else). Returns what is still not as it was, or "" when all is back.
std::string PutRegistryBack(const RegistryValueSnapshot& before);
