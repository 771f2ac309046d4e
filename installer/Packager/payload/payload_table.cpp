// The payload's folder tree and file tables, built from payload_folders.def and payload_files.def.
#include "payload_table.h"

const PayloadFolder PayloadFolderTree[kPayloadFolderCount] = {
#define PAYLOAD_FOLDER(number, path) {number, path},
#include "payload_folders.def"
#undef PAYLOAD_FOLDER
};

// Both tables read the same list. Here CLEANUP_FILE expands to nothing, so only install rows
// remain; the header counts rows with the same expansions, which keeps array size and initialisers
// in step.
const PayloadEntry InstallPayload[kInstallPayloadCount] = {
#define INSTALL_FILE(row, resourceId, folder, stringId, name) {row, resourceId, folder, stringId, name},
#define CLEANUP_FILE(resourceId, stringId, name)
#include "payload_files.def"
#undef INSTALL_FILE
#undef CLEANUP_FILE
};

const PayloadEntry CleanupPayload[kCleanupPayloadCount] = {
#define INSTALL_FILE(row, resourceId, folder, stringId, name)
#define CLEANUP_FILE(resourceId, stringId, name) {0, resourceId, 0, stringId, name},
#include "payload_files.def"
#undef INSTALL_FILE
#undef CLEANUP_FILE
};

// If a number occurs twice, the first row wins.
const PayloadFolder* FindPayloadFolder(int number) {
  for (const PayloadFolder& folder : PayloadFolderTree) {
    if (folder.number == number) return &folder;
  }
  return nullptr;
}

// Compares the text before the last backslash with the earlier rows: "a\b" looks for "a", a
// top-level "a" for the empty path. `row` must be below kPayloadFolderCount.
std::size_t PayloadFolderParentRow(std::size_t row) {
  const std::wstring path = PayloadFolderTree[row].relativePath;
  const std::size_t slash = path.rfind(L'\\');
  const std::wstring parent = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  for (std::size_t earlier = 0; earlier < row; ++earlier) {
    if (parent == PayloadFolderTree[earlier].relativePath) return earlier;
  }
  return kNoPayloadFolderRow;
}

std::wstring PayloadFolderName(std::size_t row) {
  const std::wstring path = PayloadFolderTree[row].relativePath;
  const std::size_t slash = path.rfind(L'\\');
  // "a\b" gives "b"; a path without a backslash is already the name.
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
