// Startup decisions without Win32: driver-mode conflict, port options, the instance mark.
#include "startup/startup_rules.h"

// Turns facts already gathered about drivers, ports and instance marks into results, without a
// system call or state kept between calls. For the instance mark, ClassifyMarkOwner turns an
// owner's SID text into the owner field a probe carries, JudgeInstanceMark turns one probe into a
// verdict, and DecideAnotherInstance weighs the verdicts for the two names. The remaining
// functions build or compare those names and give the security descriptors.
LauncherError DecideDriverModeConflict(const InstalledDriverProbe& probe, DriverMode requested) {
  int installed = 0;
  if (probe.kernelModeValueRead) installed = 2;
  // Tested second so that it overrides the line above: with both present, installed is 1, so a
  // KernelMode request conflicts and a UserMode request passes. With neither, 0 conflicts with
  // nothing.
  if (probe.userModeKeyExists) installed = 1;
  if ((installed == 1 && requested == DriverMode::KernelMode) ||
      (installed == 2 && requested == DriverMode::UserMode)) {
    return launcher_error::DriverModeConflict;
  }
  return launcher_error::Success;
}

LauncherError CheckPortOptions(PortCode printerPortCode, PortCode displayPortCode,
                               LauncherError result) {
  // Two zero codes are no conflict and fall through to `result`; 3 and 3 conflict, while 0 and 3
  // reach the next test.
  if (printerPortCode == displayPortCode && printerPortCode != 0) return launcher_error::PortConflict;
  if (printerPortCode == 0 && displayPortCode != 0) return launcher_error::DisplayPortWithoutPrinter;
  return result;
}

InstanceMarkVerdict JudgeInstanceMark(const InstanceMarkProbe& probe) {
  switch (probe.opening) {
    case InstanceMarkOpening::Created:
      return InstanceMarkVerdict::OwnMark;
    case InstanceMarkOpening::OpenedExisting:
    case InstanceMarkOpening::ReadOnly:
      // Tested before the owner, because a link can lead to a mutex that Administrators really own
      // but that is no launcher's mark.
      if (probe.reachedThroughLink) return InstanceMarkVerdict::NotALauncher;
      return probe.owner == InstanceMarkOwner::Administrators || probe.owner == InstanceMarkOwner::LocalSystem
                 ? InstanceMarkVerdict::AnotherLauncher
                 : InstanceMarkVerdict::NotALauncher;
    case InstanceMarkOpening::NotOpened:
    case InstanceMarkOpening::OtherKind:
      break;
  }
  return InstanceMarkVerdict::NotALauncher;
}

InstanceMarkOwner ClassifyMarkOwner(const std::wstring& ownerSid) {
  if (ownerSid == L"S-1-5-32-544") return InstanceMarkOwner::Administrators;
  if (ownerSid == L"S-1-5-18") return InstanceMarkOwner::LocalSystem;
  return ownerSid.empty() ? InstanceMarkOwner::NotRead : InstanceMarkOwner::Other;
}

bool DecideAnotherInstance(InstanceMarkVerdict inNamespace, InstanceMarkVerdict global) {
  // A launcher that reached the namespace holds its mark there; the machine-wide one is then
  // only a notice for runs that cannot reach it, so it does not overrule the namespace.
  if (inNamespace != InstanceMarkVerdict::NotALauncher) return inNamespace == InstanceMarkVerdict::AnotherLauncher;
  return global == InstanceMarkVerdict::AnotherLauncher;
}

std::wstring InstanceNamespaceAlias(const std::wstring& instanceName) { return instanceName; }

std::wstring NamespacedInstanceMarkName(const std::wstring& instanceName) {
  return InstanceNamespaceAlias(instanceName) + L"\\Instance";
}

std::wstring GlobalInstanceMarkName(const std::wstring& instanceName) { return L"Global\\" + instanceName; }

bool IsGlobalInstanceMarkObjectName(const std::wstring& objectName, const std::wstring& instanceName) {
  const std::wstring expected = L"\\BaseNamedObjects\\" + instanceName;
  if (objectName.size() != expected.size()) return false;
  // The equal sizes checked above keep both indexes in range. Only a to z are folded, on both
  // sides, so the result does not depend on the locale; other characters must match exactly.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    wchar_t a = objectName[i];
    wchar_t b = expected[i];
    if (a >= L'a' && a <= L'z') a = static_cast<wchar_t>(a - L'a' + L'A');
    if (b >= L'a' && b <= L'z') b = static_cast<wchar_t>(b - L'a' + L'A');
    if (a != b) return false;
  }
  return true;
}

// The owner given here, BA, has the SID S-1-5-32-544 that ClassifyMarkOwner recognises; with
// another owner, a later run would judge this mark NotALauncher.
std::wstring InstanceMarkSecurityDescriptorText() { return L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)(A;;RC;;;WD)"; }

std::wstring InstanceNamespaceSecurityDescriptorText() { return L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)"; }
