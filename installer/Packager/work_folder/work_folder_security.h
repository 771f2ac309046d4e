// The work folder's access list: the one it is made with, and the one read back from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The access list of a work folder made by an elevated launcher, in SDDL: owned by
// Administrators (so the user is not the owner, who could change the list), protected (nothing
// inherited from the user-writable temp folder), full control for Administrators and SYSTEM
// and no one else: the inner setup runs elevated too, and an entry for the user would let
// unelevated programs hold the payload's files open or place oplocks on them.
std::wstring WorkFolderSecurityDescriptorText();

// How the work folder is made. Elevated, the folder is made protected or not at all: an
// unprotected folder would let anything unelevated replace what the elevated launcher runs.
enum class WorkFolderProtection { Unprotected, Protected, Refuse };
WorkFolderProtection ChooseWorkFolderProtection(bool elevated, bool descriptorBuilt);

// Whose a security identifier is, as far as the read-back check cares.
enum class Trustee { Administrators, System, TrustedInstaller, CurrentUser, Other };

// One entry of an access list as read back: allow or deny (any other kind is `unknownKind`),
// for whom, and the rights it gives.
struct AccessEntryFacts {
  bool allow = true;
  bool unknownKind = false;
  Trustee trustee = Trustee::Other;
  std::uint32_t mask = 0;
};

// A folder's descriptor as read back through its handle.
struct DescriptorFacts {
  Trustee owner = Trustee::Other;
  bool hasAccessList = false;  // a missing list gives everyone everything
  bool listProtected = false;
  std::vector<AccessEntryFacts> entries;
};

// Whether the descriptor read back from a work folder made by an elevated launcher protects
// it: owned by Administrators or SYSTEM, a protected list, and no entry that gives anyone else
// the right to write, append, add, delete, change attributes or the list, or take ownership.
// `descriptorsKept` is false on a platform that keeps no descriptors for files and reports one
// made from the file's Unix mode instead (Wine: every process there is the same Unix user,
// shown as the current user): there the current user stands in for the owner and the
// protection flag cannot be asked for, and the check still refuses write rights for anyone
// else.
bool IsProtectedWorkFolderDescriptor(const DescriptorFacts& facts, bool descriptorsKept);

// Whether the descriptor read back from the work folder's base (SystemTemp in the system's
// Windows folder) keeps it the administrators' own: owned by Administrators, SYSTEM or
// TrustedInstaller, an access list, and no entry of a known kind that gives anyone else the
// right to write, append, delete, change the list or take ownership. Inherit-only entries
// count too: the check fails closed rather than weigh what an entry reaches. The protection
// flag is not asked for: the work folder below gets a protected list of its own.
// `descriptorsKept` as above.
bool IsAdministratorsOnlyBaseDescriptor(const DescriptorFacts& facts, bool descriptorsKept);
