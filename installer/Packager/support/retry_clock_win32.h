// The real clock for retries.
#pragma once
#include "support/retry_policy.h"

// The system's millisecond tick and Sleep.
extern const RetryClock kRealRetryClock;
