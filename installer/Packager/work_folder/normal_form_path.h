// Paths the system reads as they are written.
#pragma once
#include <string>

// No Win32 here, so this is tested natively.

// Whether `path` is a drive path ("X:\...", a trailing backslash allowed) that every Win32 call
// reads exactly as written, so the entry checked through it is the entry opened through it:
// no "\\?\" or "\\.\" prefix, no forward slash, no doubled separator, and every component a
// plain name (see IsPlainFolderName: no "." or "..", no trailing dot or space, no device name,
// no colon or wildcard) that does not look like a short (8.3) alias. Win32 rewrites all of
// these before it opens anything: a trailing dot or space is dropped, "." and ".." fold,
// separators collapse, a short alias resolves to another entry's long name.
//
// Short aliases are told by their shape alone: a component of at most eight characters, with an
// extension of at most three, holding a '~' (Windows makes "PROGRA~1", Wine "SYST~KQ2"). A long
// name of that shape is refused as well: the launcher's own paths (the system's Windows folder,
// SystemTemp, the product code, the payload's names) hold none, and asking the file system for
// the long name would walk the very path under test.
bool IsNormalFormPath(const std::wstring& path);
