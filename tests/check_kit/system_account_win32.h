// The SYSTEM part of the kit: what this program does when the scheduled task starts it.
#pragma once
#include <string>

// Runs a silent install of `launcher` and writes what it saw into `resultFolder` (the folder
// only administrators and SYSTEM can write that the main part made): the account and session
// it ran in, the launcher's exit code, where the setup ran and whether the work folder went.
// The result file appears whole, by a rename, so the main part never reads half of it.
int RunSystemPart(const std::wstring& launcher, const std::wstring& resultFolder);

// The result file's name in that folder.
constexpr wchar_t kSystemResultName[] = L"system-result.txt";
