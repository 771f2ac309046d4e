// Names around the work folder: the plain-name check and the move-aside name.
#pragma once
#include <cstdint>
#include <string>

// No Win32 here, so these are tested natively.

// A name that can only mean one entry directly in the base folder, and means the same entry to
// every call that resolves it: not empty, not "." or "..", no separator, drive colon or
// wildcard, no control character or DEL, no trailing '.' or space, not a device name (CON, NUL,
// COM1, ... with or without an extension). Win32 paths strip a trailing dot or space and turn a
// device name into the device, so such a name would reach another entry than the one made by
// handle. The product code must be a plain name, or the work folder would be the base folder
// itself or lie somewhere else.
bool IsPlainFolderName(const std::wstring& name);

// The sibling name whatever stood at the work folder's place is moved to, in one rename:
// "<name>.<process id>-<tick>-<attempt>.old", hex. The process id and tick keep runs apart; the
// attempt number moves on when a name is taken already.
std::wstring MoveAsideName(const std::wstring& name, std::uint32_t processId, std::uint32_t tick,
                           std::uint32_t attempt);
