// What another process can do to a file the launcher holds: the attempts a program of the
// user's would make to swap it, all made at once, and what of them got through.
#pragma once
#include <windows.h>

#include <string>

// Deletes `path`, moves `replacement` over it, renames it to `path` + ".old" and opens it for
// writing (sharing everything), in that order, then reads it. Whatever succeeded is not undone.
// Returns what got through ("deleted", "replaced", "renamed", "opened for writing", and "not as
// written" when the file does not read as `written` afterwards); empty when nothing did.
std::string ChangesToHeldFile(const std::wstring& path, const std::wstring& replacement, const std::string& written);
