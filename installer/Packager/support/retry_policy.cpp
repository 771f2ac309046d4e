// Which Windows errors count as a transient hold worth retrying.
#include "support/retry_policy.h"

bool IsTransientHoldError(std::uint32_t windowsError) {
  switch (windowsError) {
    case 5:    // ERROR_ACCESS_DENIED
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 145:  // ERROR_DIR_NOT_EMPTY
      return true;
    default:
      return false;
  }
}
