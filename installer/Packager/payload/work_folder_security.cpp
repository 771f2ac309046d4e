// The work folder's access list in SDDL, and whether it is made protected.
#include "payload/work_folder_security.h"

std::wstring WorkFolderSecurityDescriptorText(const std::wstring& userSid) {
  // OICI: the entries reach every sub-folder and file made below. 0x1200a9 is read and execute
  // (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE).
  std::wstring text = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
  if (!userSid.empty()) text += L"(A;OICI;0x1200a9;;;" + userSid + L")";
  return text;
}

WorkFolderProtection ChooseWorkFolderProtection(bool elevated, bool descriptorBuilt) {
  if (!elevated) return WorkFolderProtection::Unprotected;
  return descriptorBuilt ? WorkFolderProtection::Protected : WorkFolderProtection::Refuse;
}
