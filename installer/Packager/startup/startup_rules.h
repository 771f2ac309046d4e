// Startup decisions without Win32: driver-mode conflict, port options, the instance mark.
#pragma once
#include <string>

#include "launcher_error.h"

// What the two service keys showed.
struct InstalledDriverProbe {
  bool kernelModeValueRead = false;  // "KM" read into 4 bytes with ERROR_SUCCESS
  bool userModeKeyExists = false;    // the user-mode driver's service key opens
};

// 103 when the installed mode (user-mode key wins over "KM") is the other one; else 0.
LauncherError DecideDriverModeConflict(const InstalledDriverProbe& probe, DriverMode requested);

// 106 for the same non-zero port, 107 for a display port without a printer port, else `result`.
LauncherError CheckPortOptions(PortCode printerPortCode, PortCode displayPortCode,
                               LauncherError result);

// The single-instance mark. Anyone can create a name first, so the name alone proves nothing:
// only a mutex owned by Administrators or SYSTEM, which no unelevated program can make, counts
// as another launcher's mark. Anything else at the name is someone else's, and the run goes on
// without a mark.

// How the probe of one mark name went.
enum class InstanceMarkOpening {
  Created,         // the name was free: this process made the mark and keeps it
  OpenedExisting,  // a mutex stood there and opened with full access
  ReadOnly,        // full access was refused, but the mutex opened for reading its owner
  NotOpened,       // neither: nothing this process may create there or open
  OtherKind,       // an object that is not a mutex holds the name
};
enum class InstanceMarkOwner { NotRead, Administrators, LocalSystem, Other };

struct InstanceMarkProbe {
  InstanceMarkOpening opening = InstanceMarkOpening::NotOpened;
  InstanceMarkOwner owner = InstanceMarkOwner::NotRead;  // of an existing mutex, read through its handle
  // The existing mutex's own name is not the name asked for: it was reached through a
  // symbolic-link object anyone could have put at the name, whatever the mutex's owner.
  bool reachedThroughLink = false;
};

enum class InstanceMarkVerdict { OwnMark, AnotherLauncher, NotALauncher };
InstanceMarkVerdict JudgeInstanceMark(const InstanceMarkProbe& probe);

// The owner's SID in string form ("S-1-5-32-544"); empty when the object has no owner.
InstanceMarkOwner ClassifyMarkOwner(const std::wstring& ownerSid);

// Where the system has private namespaces, the mark in the one whose boundary holds
// Administrators decides; `inNamespace` is NotALauncher when there is none or it cannot be
// reached (an unelevated run). Then the machine-wide name decides. True: another launcher runs.
bool DecideAnotherInstance(InstanceMarkVerdict inNamespace, InstanceMarkVerdict global);

// The marks' names: the private namespace's alias and boundary name, the mark in it, and the
// machine-wide name used where there is no namespace (and read by unelevated runs).
std::wstring InstanceNamespaceAlias(const std::wstring& instanceName);
std::wstring NamespacedInstanceMarkName(const std::wstring& instanceName);
std::wstring GlobalInstanceMarkName(const std::wstring& instanceName);
// Whether `objectName`, an opened object's own name as the object manager gives it, is the
// machine-wide mark's name ("\BaseNamedObjects\<instance name>", letters in any case) and not
// another object reached through a link at that name.
bool IsGlobalInstanceMarkObjectName(const std::wstring& objectName, const std::wstring& instanceName);

// The descriptors, in SDDL. The mark: owned by Administrators, protected, full access for
// Administrators and SYSTEM, and READ_CONTROL for everyone: a second run without administrator
// rights must still open the mark far enough to read its owner and end with 101 rather than 104;
// READ_CONTROL lets it read the descriptor, not change it, take the mark or wait on it.
// The namespace: owned by Administrators, full access for Administrators and SYSTEM only.
std::wstring InstanceMarkSecurityDescriptorText();
std::wstring InstanceNamespaceSecurityDescriptorText();
