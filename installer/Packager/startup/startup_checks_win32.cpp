// The startup checks against the system: driver-mode conflict, OS version, single instance.
#include "startup/startup_checks_win32.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "support/account_win32.h"
#include "scoped_handles_win32.h"
#include "setup/driver_mode_markers.h"
#include "startup/startup_rules.h"
#include "support/system_lookup_win32.h"

namespace {

// A security descriptor built from SDDL, freed on every path out.
class LocalDescriptor {
 public:
  explicit LocalDescriptor(const std::wstring& text) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_,
                                                              nullptr)) {
      descriptor_ = nullptr;
    }
  }
  ~LocalDescriptor() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  LocalDescriptor(const LocalDescriptor&) = delete;
  LocalDescriptor& operator=(const LocalDescriptor&) = delete;
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// The owner of the kernel object behind `handle`, read through that handle (which needs
// READ_CONTROL); NotRead when it cannot be read or the object has none.
InstanceMarkOwner OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return InstanceMarkOwner::NotRead;
  }
  const std::wstring ownerText = SidText(owner);
  LocalFree(descriptor);
  return ClassifyMarkOwner(ownerText);
}

// The opened object's own name as the object manager knows it; empty when it cannot be read.
std::wstring ObjectNameOf(HANDLE object) {
  struct NtUnicodeString {
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
  };
  using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  constexpr ULONG kObjectNameInformation = 1;
  const auto query = FindSystemFunction<NtQueryObjectFn>(kNtdll, "NtQueryObject");
  if (query == nullptr) return std::wstring();
  ULONGLONG buffer[128] = {};  // a name and its counted string, aligned
  ULONG returned = 0;
  if (query(object, kObjectNameInformation, buffer, sizeof buffer, &returned) < 0) return std::wstring();
  const auto* name = reinterpret_cast<const NtUnicodeString*>(buffer);
  if (name->Buffer == nullptr) return std::wstring();
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

// Whether the machine-wide mark opened at `handle` was reached through a link at its name: its
// own name is another one. Only the machine-wide name is asked (a private namespace takes no
// names from anyone outside its boundary); a name that cannot be read proves nothing.
bool ReachedThroughLink(HANDLE handle, const std::wstring& requested, const std::wstring& instanceName) {
  if (requested != GlobalInstanceMarkName(instanceName)) return false;
  const std::wstring own = ObjectNameOf(handle);
  return !own.empty() && !IsGlobalInstanceMarkObjectName(own, instanceName);
}

// Probes the mark `name` and, when the name was free, makes it with the mark's descriptor and
// keeps it for the life of the process (the handle is deliberately never closed, so the mark
// goes only when the process ends). Another's mark is never kept.
InstanceMarkVerdict ProbeInstanceMark(const std::wstring& name, const std::wstring& instanceName) {
  const LocalDescriptor descriptor(InstanceMarkSecurityDescriptorText());
  InstanceMarkProbe probe;
  if (descriptor.get() != nullptr) {
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    const HANDLE mark = CreateMutexW(&attributes, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (mark != nullptr && error != ERROR_ALREADY_EXISTS) return InstanceMarkVerdict::OwnMark;
    if (mark != nullptr) {
      const ScopedKernelHandle existing(mark);
      probe.opening = InstanceMarkOpening::OpenedExisting;
      probe.owner = OwnerOf(existing.get());
      probe.reachedThroughLink = ReachedThroughLink(existing.get(), name, instanceName);
      return JudgeInstanceMark(probe);
    }
    // ERROR_INVALID_HANDLE: the name belongs to an object of another kind.
    if (error == ERROR_INVALID_HANDLE) {
      probe.opening = InstanceMarkOpening::OtherKind;
      return JudgeInstanceMark(probe);
    }
  }
  // Full access refused (an unelevated run; a squatter's access list) or the mark could not be
  // made with its owner: what stands there may still be read.
  const ScopedKernelHandle reader(OpenMutexW(READ_CONTROL, FALSE, name.c_str()));
  if (reader.valid()) {
    probe.opening = InstanceMarkOpening::ReadOnly;
    probe.owner = OwnerOf(reader.get());
    probe.reachedThroughLink = ReachedThroughLink(reader.get(), name, instanceName);
  } else {
    probe.opening =
        GetLastError() == ERROR_INVALID_HANDLE ? InstanceMarkOpening::OtherKind : InstanceMarkOpening::NotOpened;
  }
  return JudgeInstanceMark(probe);
}

// The mark in the private namespace whose boundary holds Administrators: no one outside it can
// create a name there. NotALauncher where the system has no private namespaces (before Vista;
// Wine) or this run cannot reach it (an unelevated run). The namespace handle is kept, like the
// mark: when its creator closes it, no later run could open the namespace.
InstanceMarkVerdict ProbeNamespacedInstanceMark(const std::wstring& instanceName) {
  using CreateBoundaryDescriptorFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
  using AddSidToBoundaryDescriptorFn = BOOL(WINAPI*)(HANDLE*, PSID);
  using DeleteBoundaryDescriptorFn = VOID(WINAPI*)(HANDLE);
  using CreatePrivateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
  using OpenPrivateNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
  const auto createBoundary = FindSystemFunction<CreateBoundaryDescriptorFn>(kKernel32, "CreateBoundaryDescriptorW");
  const auto addSid = FindSystemFunction<AddSidToBoundaryDescriptorFn>(kKernel32, "AddSIDToBoundaryDescriptor");
  const auto deleteBoundary = FindSystemFunction<DeleteBoundaryDescriptorFn>(kKernel32, "DeleteBoundaryDescriptor");
  const auto createNamespace = FindSystemFunction<CreatePrivateNamespaceFn>(kKernel32, "CreatePrivateNamespaceW");
  const auto openNamespace = FindSystemFunction<OpenPrivateNamespaceFn>(kKernel32, "OpenPrivateNamespaceW");
  if (createBoundary == nullptr || addSid == nullptr || deleteBoundary == nullptr || createNamespace == nullptr ||
      openNamespace == nullptr) {
    return InstanceMarkVerdict::NotALauncher;
  }

  const std::wstring alias = InstanceNamespaceAlias(instanceName);
  HANDLE boundary = createBoundary(alias.c_str(), 0);
  if (boundary == nullptr) return InstanceMarkVerdict::NotALauncher;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  HANDLE space = nullptr;
  if (AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                               0, 0, &administrators)) {
    if (addSid(&boundary, administrators)) {
      const LocalDescriptor descriptor(InstanceNamespaceSecurityDescriptorText());
      if (descriptor.get() != nullptr) {
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
        space = createNamespace(&attributes, boundary, alias.c_str());
        if (space == nullptr && GetLastError() == ERROR_ALREADY_EXISTS) space = openNamespace(boundary, alias.c_str());
      }
    }
    FreeSid(administrators);
  }
  deleteBoundary(boundary);
  if (space == nullptr) return InstanceMarkVerdict::NotALauncher;
  return ProbeInstanceMark(NamespacedInstanceMarkName(instanceName), instanceName);
}

}  // namespace

LauncherError CheckDriverModeConflict(DriverMode requested) {
  InstalledDriverProbe probe;
  {
    ScopedRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKernelDriverServiceKey, 0, KEY_READ, key.receive()) == ERROR_SUCCESS) {
      // Any value of at most 4 bytes counts; a longer one answers ERROR_MORE_DATA and does not.
      BYTE data[4] = {};
      DWORD size = sizeof data;
      probe.kernelModeValueRead =
          RegQueryValueExW(key.get(), L"KM", nullptr, nullptr, data, &size) == ERROR_SUCCESS;
    }
  }
  {
    ScopedRegistryKey key;
    probe.userModeKeyExists =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VantrelPEService", 0,
                      KEY_READ, key.receive()) == ERROR_SUCCESS;
  }
  return DecideDriverModeConflict(probe, requested);
}

int CheckOsSupported() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&version);
#pragma GCC diagnostic pop
  return version.dwMajorVersion >= 5 ? 1 : 0;
}

int IsAnotherInstanceRunning(const std::wstring& name) {
  const InstanceMarkVerdict inNamespace = ProbeNamespacedInstanceMark(name);
  // Also where the namespace holds the mark: the machine-wide one is what an unelevated run,
  // which cannot reach the namespace, reads.
  const InstanceMarkVerdict global = ProbeInstanceMark(GlobalInstanceMarkName(name), name);
  return DecideAnotherInstance(inNamespace, global) ? 1 : 0;
}
