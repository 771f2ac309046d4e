// The payload a launcher carries, read from its own file (carried_payload_win32.h).
#include "carried_payload_win32.h"

#include <windows.h>

#include "fnv1a64.h"
#include "payload/payload_table.h"
#include "standin_win32.h"

namespace {

bool ReadEntry(HMODULE image, const PayloadEntry& entry, PayloadFileFacts& file, std::string& problem) {
  std::wstring path = entry.fileName;
  if (entry.folderNumber != 0) {
    const PayloadFolder* folder = FindPayloadFolder(entry.folderNumber);
    if (folder == nullptr) {
      problem = "payload row " + std::to_string(entry.row) + " names no folder";
      return false;
    }
    if (*folder->relativePath != L'\0') path = std::wstring(folder->relativePath) + L"\\" + path;
  }
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(entry.resourceId), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found != nullptr ? LoadResource(image, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    problem = "the launcher carries no resource " + std::to_string(entry.resourceId) + " for " + standin::Utf8(path);
    return false;
  }
  file.path = standin::Utf8(path);
  file.size = SizeofResource(image, found);
  file.hash = standin::Fnv1a64Hex(standin::Fnv1a64(bytes, static_cast<std::size_t>(file.size)));
  return true;
}

}  // namespace

bool ReadCarriedPayload(const std::wstring& launcher, CarriedPayload& payload, std::string& problem) {
  HMODULE image = LoadLibraryExW(launcher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) image = LoadLibraryExW(launcher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (image == nullptr) {
    problem = "cannot map " + standin::Utf8(launcher) + " as data (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  bool read = true;
  payload = CarriedPayload();
  for (const PayloadEntry& entry : InstallPayload) {
    PayloadFileFacts file;
    if (!(read = ReadEntry(image, entry, file, problem))) break;
    payload.install.push_back(file);
  }
  for (std::size_t i = 0; read && i < kCleanupPayloadCount; ++i) {
    PayloadFileFacts file;
    if (!(read = ReadEntry(image, CleanupPayload[i], file, problem))) break;
    payload.cleanup.push_back(file);
  }
  FreeLibrary(image);
  return read;
}
