// The work folder's access list in SDDL, whether it is made protected, and the read-back check.
#include "work_folder/work_folder_security.h"

namespace {

// Rights that change the folder or what is in it. Generic rights as they may stand in an
// inheritable entry; standard and specific ones as the file system maps them.
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;
constexpr std::uint32_t kWriteOwner = 0x00080000;
constexpr std::uint32_t kWriteDac = 0x00040000;
constexpr std::uint32_t kDelete = 0x00010000;
constexpr std::uint32_t kFileWriteData = 0x0002;        // add a file
constexpr std::uint32_t kFileAppendData = 0x0004;       // add a sub-folder
constexpr std::uint32_t kFileWriteEa = 0x0010;
constexpr std::uint32_t kFileDeleteChild = 0x0040;
constexpr std::uint32_t kFileWriteAttributes = 0x0100;
constexpr std::uint32_t kChangingRights = kGenericAll | kGenericWrite | kWriteOwner | kWriteDac | kDelete |
                                          kFileWriteData | kFileAppendData | kFileWriteEa | kFileDeleteChild |
                                          kFileWriteAttributes;

bool IsAdministrativeSide(Trustee trustee, bool descriptorsKept) {
  if (trustee == Trustee::Administrators || trustee == Trustee::System) return true;
  return !descriptorsKept && trustee == Trustee::CurrentUser;
}

// No entry lets anyone outside the administrative side change the folder; an entry of a kind
// this check does not know could give anything.
bool NoOneElseMayChange(const DescriptorFacts& facts, bool descriptorsKept, bool trustedInstallerIsAdministrative) {
  for (const AccessEntryFacts& entry : facts.entries) {
    if (entry.unknownKind) return false;
    if (!entry.allow || IsAdministrativeSide(entry.trustee, descriptorsKept)) continue;
    if (trustedInstallerIsAdministrative && entry.trustee == Trustee::TrustedInstaller) continue;
    if ((entry.mask & kChangingRights) != 0) return false;
  }
  return true;
}

}  // namespace

std::wstring WorkFolderSecurityDescriptorText() {
  // OICI: the entries reach every sub-folder and file made below.
  return L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
}

WorkFolderProtection ChooseWorkFolderProtection(bool elevated, bool descriptorBuilt) {
  if (!elevated) return WorkFolderProtection::Unprotected;
  return descriptorBuilt ? WorkFolderProtection::Protected : WorkFolderProtection::Refuse;
}

bool IsProtectedWorkFolderDescriptor(const DescriptorFacts& facts, bool descriptorsKept) {
  if (!IsAdministrativeSide(facts.owner, descriptorsKept)) return false;
  if (!facts.hasAccessList) return false;
  if (descriptorsKept && !facts.listProtected) return false;
  return NoOneElseMayChange(facts, descriptorsKept, false);
}

bool IsAdministratorsOnlyBaseDescriptor(const DescriptorFacts& facts, bool descriptorsKept) {
  // The system's own folders are often TrustedInstaller's, which is as much the system's.
  const bool ownerAdministrative =
      IsAdministrativeSide(facts.owner, descriptorsKept) || facts.owner == Trustee::TrustedInstaller;
  if (!ownerAdministrative || !facts.hasAccessList) return false;
  return NoOneElseMayChange(facts, descriptorsKept, true);
}
