// The payload's folder tree and file tables: which resource goes where, under which name.
#pragma once
#include <cstddef>
#include <cstdint>

// One folder of the work folder's tree; "" is the work folder itself.
struct PayloadFolder {
  int number;
  const wchar_t* relativePath;
};

// One payload file: the raw-data resource, the folder it goes into, and the string-table entry
// that names it. `fileName` is the text that entry holds; the build takes the file from the
// payload folder under that name.
struct PayloadEntry {
  int row;
  std::uint16_t resourceId;
  int folderNumber;  // 0 for the cleanup payload, which goes straight into the work folder
  std::uint16_t nameStringId;
  const wchar_t* fileName;
};

constexpr std::size_t kPayloadFolderCount = 21;
constexpr std::size_t kInstallPayloadCount = 77;
constexpr std::size_t kCleanupPayloadCount = 3;

extern const PayloadFolder PayloadFolderTree[kPayloadFolderCount];
extern const PayloadEntry InstallPayload[kInstallPayloadCount];
extern const PayloadEntry CleanupPayload[kCleanupPayloadCount];

// The tree entry with that number, or nullptr.
const PayloadFolder* FindPayloadFolder(int number);

