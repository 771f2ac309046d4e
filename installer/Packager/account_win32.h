// Who the launcher runs as: the administrator check.
#pragma once

// Non-zero when the token this process runs with has the Administrators group enabled.
int IsUserAdministrator();
