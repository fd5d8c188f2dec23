#pragma once
// Process exit codes of the command line.

#include <cstdlib>

#include "core/task_status.h"
#include "publishing/publish_summary.h"

// <cstdlib> defines EXIT_FAILURE as 1; the command line's failure code is 4.
#undef EXIT_FAILURE

namespace qc::cli {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_VALIDATION = 2;
inline constexpr int EXIT_WAITING_USER = 3;
inline constexpr int EXIT_FAILURE = 4;

// waiting_user -> 3; failed, cancelled -> 4; everything else -> 0.
int exit_for_status(TaskStatus status);

// A publish to several platforms: 0 when every platform ended published or
// drafted; 3 when none failed but some wait for the user; 4 otherwise.
int exit_for_summary(const PublishSummary& summary);

}  // namespace qc::cli
