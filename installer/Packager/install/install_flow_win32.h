// The install flow's real steps.
#pragma once
#include "install/install_flow.h"

// The install flow's steps with the real platform calls.
extern const InstallFlowSteps kRealInstallFlowSteps;
