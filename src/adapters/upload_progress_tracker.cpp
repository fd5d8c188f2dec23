#include "adapters/upload_progress_tracker.h"

#include <algorithm>
#include <cmath>

namespace qc {

UploadProgressTracker::UploadProgressTracker(long long stall_allowance_ms, long long started_ms)
    : stall_allowance_ms_(std::max(0LL, stall_allowance_ms)), last_advance_ms_(started_ms) {}

UploadProgressTracker::Verdict UploadProgressTracker::observe(std::optional<double> percent, long long now_ms) {
    Verdict verdict;
    if (percent && std::isfinite(*percent)) {
        // Whole points: a bar that creeps by fractions of a point between two
        // readings still counts once it passes the next whole point.
        const int whole = static_cast<int>(std::floor(std::clamp(*percent, 0.0, 100.0)));
        if (!highest_ || whole > *highest_) {
            verdict.advanced = true;
            highest_ = whole;
            last_advance_ms_ = now_ms;
            if (!reported_ || whole >= *reported_ + REPORT_STEP) {
                reported_ = whole;
                verdict.report = whole;
            }
        }
    }
    verdict.stalled = !verdict.advanced && now_ms - last_advance_ms_ > stall_allowance_ms_;
    return verdict;
}

}  // namespace qc
