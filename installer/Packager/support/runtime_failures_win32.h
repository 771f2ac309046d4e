// C++ runtime failures turned into a quiet exit with code 1001.
#pragma once

// Makes every failure of the C++ runtime end the process with exit code 1001 and no message
// box. Called first thing in the entry point. The first failed allocation only gives back a
// reserve held for it, so the run can still remove what it made (see MemoryRanShort); any later
// one ends the process at once.
void InstallRuntimeFailureHandlers();

// True once an allocation has failed in this run: the flows start nothing after that.
bool MemoryRanShort();
