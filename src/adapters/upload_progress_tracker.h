#pragma once
// Decides, from successive readings of a platform's upload progress, whether
// the upload still advances, when it has stalled and which percentages are
// worth reporting. Knows nothing of pages or clocks: the caller hands in each
// reading with the time it was taken, so the rules can be tested alone.

#include <optional>

namespace qc {

class UploadProgressTracker {
public:
    // What one reading means.
    struct Verdict {
        // The percentage rose above every earlier reading.
        bool advanced = false;
        // No advance for longer than the stall allowance.
        bool stalled = false;
        // A percentage to report now: the first one seen, then each at least
        // REPORT_STEP points above the last reported.
        std::optional<int> report;
    };

    static constexpr int REPORT_STEP = 5;

    // `stall_allowance_ms`: how long the upload may go without advancing;
    // `started_ms`: when the file was handed over (the clock the caller uses).
    UploadProgressTracker(long long stall_allowance_ms, long long started_ms);

    // One reading taken at `now_ms`: the percentage on show, or nothing when
    // the page shows none. Percentages are clamped to 0..100; a lower reading
    // than before (a redrawn bar) is no advance and resets nothing.
    Verdict observe(std::optional<double> percent, long long now_ms);

    // The highest percentage seen so far, whole; nothing before any reading.
    std::optional<int> last_percent() const { return highest_; }
    // Milliseconds since the last advance (or the start) at `now_ms`.
    long long idle_ms(long long now_ms) const { return now_ms - last_advance_ms_; }

private:
    long long stall_allowance_ms_;
    long long last_advance_ms_;
    std::optional<int> highest_;
    std::optional<int> reported_;
};

}  // namespace qc
