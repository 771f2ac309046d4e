// C++ runtime failures turned into a quiet exit with code 1001.
#pragma once

// Makes every failure of the C++ runtime end the process at once with exit code 1001 and no
// message box. Called first thing in the entry point.
void InstallRuntimeFailureHandlers();
