// Who the launcher runs as.
#include "support/account_win32.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "scoped_handles_win32.h"

// Answers questions about the account behind the current token: whether Administrators is enabled
// in it, which user it names, and how a SID reads as text. The two token queries each ask for the
// size first and then fill a buffer of that size. The administrator check honours impersonation,
// while CurrentUserSid reads the process token alone.
int IsUserAdministrator() {
  // The token the launcher runs with: the thread's when it impersonates, else the process's.
  ScopedKernelHandle token;
  // A thread that is not impersonating has no token, so the first call fails and the process token
  // is opened instead.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.receive()) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) {
    return 0;
  }
  DWORD size = 0;
  // With no buffer this call fails by design and only reports the bytes needed; a size still 0
  // means the query itself failed.
  GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
  if (size == 0) return 0;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size)) return 0;

  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators)) {
    return 0;
  }
  // A filtered (unelevated) token lists the group for deny only; only an enabled group counts.
  int isAdministrator = 0;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    const DWORD attributes = groups->Groups[i].Attributes;
    if (EqualSid(groups->Groups[i].Sid, administrators) && (attributes & SE_GROUP_ENABLED) &&
        !(attributes & SE_GROUP_USE_FOR_DENY_ONLY)) {
      isAdministrator = 1;
      break;
    }
  }
  FreeSid(administrators);
  return isAdministrator;
}

// The returned SID points into `buffer`, so it is valid only while the caller keeps that vector
// alive and unchanged.
PSID CurrentUserSid(std::vector<BYTE>& buffer) {
  ScopedKernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  buffer.resize(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return nullptr;
  return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

std::wstring SidText(PSID sid) {
  std::wstring text;
  wchar_t* converted = nullptr;
  if (sid != nullptr && ConvertSidToStringSidW(sid, &converted)) {
    text = converted;
    // ConvertSidToStringSidW allocates the string with LocalAlloc, so it is copied into `text`
    // first and then released here.
    LocalFree(converted);
  }
  return text;
}
