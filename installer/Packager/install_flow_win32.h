#pragma once
#include <windows.h>

#include "install_flow.h"

// The install flow's steps with the real platform calls.
InstallFlowSteps RealInstallFlowSteps(HWND controlWindow);
