// A folder's descriptor read back (descriptor_reading_win32.h).
#include "descriptor_reading_win32.h"

#include <aclapi.h>
#include <sddl.h>

#include "scoped_handles_win32.h"
#include "standin_win32.h"
#include "work_folder/work_folder_win32.h"

FolderDescriptor ReadFolderDescriptor(const std::wstring& folder) {
  FolderDescriptor result;
  const ScopedKernelHandle handle(CreateFileW(folder.c_str(), READ_CONTROL,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                              nullptr));
  if (!handle.valid()) {
    result.error = GetLastError();
    return result;
  }
  result.opened = true;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) {
    result.error = got;
    return result;
  }
  LPWSTR text = nullptr;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    result.sddl = standin::Utf8(text);
    LocalFree(text);
  }
  LocalFree(descriptor);
  result.read = kRealWorkFolderChecks.readDescriptor(handle.get(), result.facts);
  if (!result.read) result.error = GetLastError();
  return result;
}
