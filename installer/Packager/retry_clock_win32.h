// The real clock for retries.
#pragma once
#include "retry_policy.h"

// The system's millisecond tick and Sleep.
extern const RetryClock kRealRetryClock;
