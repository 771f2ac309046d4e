// The payload's folder tree and file tables: which resource goes where, under which name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

// Counted from the tables' rows, so a row is added or removed in the table alone.
constexpr std::size_t kPayloadFolderCount = 0
#define PAYLOAD_FOLDER(number, path) +1
#include "payload_folders.def"
#undef PAYLOAD_FOLDER
    ;
constexpr std::size_t kInstallPayloadCount = 0
#define INSTALL_FILE(row, resourceId, folder, stringId, name) +1
#define CLEANUP_FILE(resourceId, stringId, name)
#include "payload_files.def"
#undef INSTALL_FILE
#undef CLEANUP_FILE
    ;
constexpr std::size_t kCleanupPayloadCount = 0
#define INSTALL_FILE(row, resourceId, folder, stringId, name)
#define CLEANUP_FILE(resourceId, stringId, name) +1
#include "payload_files.def"
#undef INSTALL_FILE
#undef CLEANUP_FILE
    ;

extern const PayloadFolder PayloadFolderTree[kPayloadFolderCount];
extern const PayloadEntry InstallPayload[kInstallPayloadCount];
extern const PayloadEntry CleanupPayload[kCleanupPayloadCount];

// The tree entry with that number, or nullptr.
const PayloadFolder* FindPayloadFolder(int number);


// The row of the folder that holds the tree's row `row` (row 0, the work folder itself, for a
// top-level folder); kNoPayloadFolderRow for row 0 or a folder whose parent comes later in the
// tree or not at all. Every folder is created below its parent's open handle, so the tree
// lists parents first.
constexpr std::size_t kNoPayloadFolderRow = static_cast<std::size_t>(-1);
std::size_t PayloadFolderParentRow(std::size_t row);

// The last part of the row's relative path: the name it is created under in its parent.
std::wstring PayloadFolderName(std::size_t row);
