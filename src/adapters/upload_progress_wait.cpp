// Following the video upload: the run waits as long as the platform's upload
// progress advances, and goes on to the form only once the page itself says
// the upload finished. How long an upload may take is the platform's matter;
// only a stall (no advance for UPLOAD_STALL_SECONDS), an upload error on the
// page or the user's stop end the wait.

#include <cmath>
#include <string>

#include "adapters/bilibili_browser.h"
#include "adapters/upload_progress_tracker.h"
#include "adapters/video_upload_error.h"
#include "core/clock.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// The percentage an element shows: a number before "%" in its text, else its
// aria-valuenow, a <progress> element's value, or a bar's inline width.
const char* const READ_PROGRESS_PERCENT = R"JS((element) => {
  const text = element.innerText || element.textContent || '';
  const match = text.match(/(\d{1,3}(?:\.\d+)?)\s*%/);
  if (match) return parseFloat(match[1]);
  const now = element.getAttribute('aria-valuenow');
  if (now !== null && now !== '' && !isNaN(Number(now))) return Number(now);
  if (element.tagName === 'PROGRESS' && element.max > 0) return 100 * element.value / element.max;
  const width = (element.style && element.style.width || '').match(/^(\d+(?:\.\d+)?)%$/);
  if (width) return parseFloat(width[1]);
  return null;
})JS";

// Nominal pause between two looks at the upload.
constexpr int UPLOAD_POLL_MS = 2000;
// How often a platform may answer a publish press with "not uploaded yet"
// before the run gives up instead of pressing again and again.
constexpr int UNFINISHED_CONFIRM_ROUNDS = 3;

// "last seen at 40%", or what to say when the page never showed a percentage.
std::string last_seen_text(std::optional<int> percent) {
    return percent ? "last seen at " + std::to_string(*percent) + "%" : std::string("no percentage was shown");
}

// A default Json is null, so the log tells "never shown" apart from 0.
Json percent_value(std::optional<int> percent) { return percent ? Json(*percent) : Json(); }

}  // namespace

// ---- tables ----

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::UPLOAD_PROGRESS_SELECTORS() const {
    return tables().strings("UPLOAD_PROGRESS_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::UPLOAD_DONE_SELECTORS() const {
    return tables().strings("UPLOAD_DONE_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::UPLOAD_ERROR_TEXT_KEYWORDS() const {
    return tables().strings("UPLOAD_ERROR_TEXT_KEYWORDS");
}

int BilibiliBrowserAdapter::UPLOAD_STALL_SECONDS() const {
    return static_cast<int>(tables().integer("UPLOAD_STALL_SECONDS"));
}

// With an empty list the question is never detected, and publish presses are then not repeated.
const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::UPLOAD_UNFINISHED_CONFIRM_SELECTORS() const {
    return tables().strings("UPLOAD_UNFINISHED_CONFIRM_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::UPLOAD_UNFINISHED_CANCEL_SELECTORS() const {
    return tables().strings("UPLOAD_UNFINISHED_CANCEL_SELECTORS");
}

// ---- reading the page ----

std::optional<double> BilibiliBrowserAdapter::_read_upload_progress(Page& page) {
    // Selectors are tried in table order, and the first visible element that yields a number wins.
    // One where the script finds no percentage returns null and the next selector gets its turn.
    // An empty result means "no reading", which the wait treats differently from 0.
    for (const auto& selector : UPLOAD_PROGRESS_SELECTORS()) {
        try {
            Locator element = page.locator(selector).first();
            if (!element.is_visible()) continue;
            Json value = element.evaluate(READ_PROGRESS_PERCENT, nullptr, _selector_timeout_ms(2000));
            if (value.is_number()) return value.get<double>();
        } catch (const std::exception&) {
            // The catch takes in whatever the page calls throw, such as an element that vanished
            // between the two calls. Cancellation is therefore looked for here, so that it does
            // not pass for just another selector that failed.
            _check_cancelled();
        }
    }
    return std::nullopt;
}

// One visible marker is enough. A selector that throws counts as not shown, so trouble reading the
// page prolongs the wait and does not end it as finished.
bool BilibiliBrowserAdapter::_upload_done_shown(Page& page) {
    for (const auto& selector : UPLOAD_DONE_SELECTORS()) {
        try {
            if (page.locator(selector).first().is_visible()) return true;
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    return false;
}

// Returns the keyword that matched, not the page's text; the caller puts it into the log and the
// error message. With several on the page, the first in the table wins.
std::optional<std::string> BilibiliBrowserAdapter::_upload_error_shown(Page& page) {
    // Without keywords the check is off, and the page text is not fetched.
    if (UPLOAD_ERROR_TEXT_KEYWORDS().empty()) return std::nullopt;
    const std::string text = _safe_page_text(page);
    _check_cancelled();
    // Empty keywords are skipped because find() locates an empty string in any text, which would
    // turn every upload into an error.
    for (const auto& keyword : UPLOAD_ERROR_TEXT_KEYWORDS())
        if (!keyword.empty() && text.find(keyword) != std::string::npos) return keyword;
    return std::nullopt;
}

bool BilibiliBrowserAdapter::_unfinished_upload_confirm_shown(Page& page) {
    for (const auto& selector : UPLOAD_UNFINISHED_CONFIRM_SELECTORS()) {
        try {
            if (page.locator(selector).first().is_visible()) return true;
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    return false;
}

// Has three outcomes: false when the platform asks nothing, true when its question was answered
// with cancel, and VideoUploadError when the question is up but could not be cancelled.
// _publish_when_upload_finished loops on the true.
bool BilibiliBrowserAdapter::_answer_unfinished_upload_confirm(Page& page, const fs::path& log_path,
                                                               const PublishTask& task) {
    if (!_unfinished_upload_confirm_shown(page)) return false;
    // A cancel button that is hidden or whose click fails leads to the next selector; the first
    // click that goes through ends the search.
    for (const auto& selector : UPLOAD_UNFINISHED_CANCEL_SELECTORS()) {
        try {
            Locator button = page.locator(selector).first();
            if (!button.is_visible()) continue;
            button.click(_selector_timeout_ms(5000));
        } catch (const std::exception&) {
            _check_cancelled();
            continue;
        }
        _step_log(log_path, task, "upload_unfinished_confirm_cancelled", "ok", "", {{"selector", selector}});
        _say("[INFO] 平台提示视频尚未上传完成，已选择取消，继续等待上传...");
        // Gives the dialog time to close before the caller looks at the page again.
        _pause(page, 1000);
        return true;
    }
    // Reached only when no listed button could be clicked. The run ends here with the question
    // still open, as going on would mean working behind a dialog.
    throw VideoUploadError(
        "the platform asks whether to publish a video that has not finished uploading, and its cancel button "
        "could not be pressed; nothing was confirmed. Check UPLOAD_UNFINISHED_CANCEL_SELECTORS with "
        "`quillcast adapter-tables`, then run the task again");
}

// ---- the wait ----

void BilibiliBrowserAdapter::_report_upload_progress(int percent, const fs::path& log_path, const PublishTask& task) {
    _step_log(log_path, task, "video_upload_progress", "ok", "", {{"percent", percent}});
    _say("上传中 " + std::to_string(percent) + "%");
    // The observer is optional; it is told last, once the log record and the console line are out.
    if (observer()) observer()->upload_progress(percent);
}

// Polls the page until the upload is over. Each round looks for cancellation, the platform's
// unfinished-upload question, the progress, an error text, the done marker and a stall, in that
// order. It returns normally only when the marker shows or no video was handed over; the other
// endings are exceptions. There is no limit on the total time, so a slow upload that keeps gaining
// whole points is followed to its end.
void BilibiliBrowserAdapter::_wait_for_upload_finished(Page& page, const PublishTask& task, const fs::path& log_path) {
    // With no upload under way, the loop could only run into the stall error. This returns without
    // an exception, so the caller carries on.
    if (_video_selection_failed()) {
        _step_log(log_path, task, "video_upload_wait_skipped", "warning", "No video was handed over to follow.");
        return;
    }
    const int stall_s = UPLOAD_STALL_SECONDS();
    const long long started = monotonic_ms();
    // Seconds become milliseconds scaled by time_scale(): 600 s at a scale of 0.01 allows 6000 ms.
    // The log and the error message keep the unscaled seconds.
    UploadProgressTracker tracker(std::llround(stall_s * 1000.0 * time_scale()), started);
    _step_log(log_path, task, "video_upload_wait_started", "ok", "", {{"stall_seconds", stall_s}});
    for (;;) {
        _check_cancelled();
        // The result is not needed: question or not, the round continues, and a question that
        // cannot be cancelled throws.
        _answer_unfinished_upload_confirm(page, log_path, task);
        // The progress is read before the error is looked for: a page that
        // turns its progress into an error text between the two looks is
        // then caught by the second, never taken for a finished upload.
        const std::optional<double> percent = _read_upload_progress(page);
        // The tracker has not been given this round's reading yet, so the percentage logged and
        // quoted is the highest of the earlier rounds.
        if (auto error = _upload_error_shown(page)) {
            _step_log(log_path, task, "video_upload_error_shown", "failed", *error,
                      {{"keyword", *error}, {"percent", percent_value(tracker.last_percent())}});
            throw VideoUploadError("the platform reported an upload error (" + *error + ", " +
                                   last_seen_text(tracker.last_percent()) +
                                   "); nothing was published. Check the video file and the network connection, "
                                   "then run the task again");
        }
        // A reading below 100 outweighs the done marker: with the bar at 40 the wait goes on even
        // if a marker is visible. Neither a missing reading nor 100 is enough alone; the marker
        // must show too.
        const bool in_flight = percent && *percent < 100.0;
        if (!in_flight && _upload_done_shown(page)) {
            const long long waited_ms = monotonic_ms() - started;
            _step_log(log_path, task, "video_upload_finished", "ok", "",
                      {{"percent", percent_value(tracker.last_percent())}, {"waited_ms", waited_ms}});
            _say("[OK] 视频上传完成");
            return;
        }
        // Comes after the done check, so a finished upload is not judged as stalled. A round
        // without a reading is passed on as well: it counts as no advance, so a page that never
        // shows a percentage stalls once the allowance, counted from `started`, is used up.
        const UploadProgressTracker::Verdict verdict = tracker.observe(percent, monotonic_ms());
        // Reports are thinned out by the tracker: readings of 12.7, 15.9 and 17.2 report 12 and
        // 17, since 15 is less than 5 points above 12.
        if (verdict.report) _report_upload_progress(*verdict.report, log_path, task);
        if (verdict.stalled) {
            _step_log(log_path, task, "video_upload_stalled", "failed", "",
                      {{"percent", percent_value(tracker.last_percent())}, {"stall_seconds", stall_s}});
            throw VideoUploadError("the video upload made no progress for " + std::to_string(stall_s) + " s (" +
                                   last_seen_text(tracker.last_percent()) +
                                   "); nothing was published. Check the network connection and the upload in the "
                                   "platform's page, then run the task again");
        }
        // A stall is noticed only at the next look, so up to about one pause after the allowance
        // ran out.
        _pause(page, UPLOAD_POLL_MS);
    }
}

// Presses publish, and each time the platform answers that the video is still uploading, cancels,
// waits for the upload again and presses once more. `step` is the caller's variable and is set
// before each phase, so when an exception leaves this method it names the phase that failed.
void BilibiliBrowserAdapter::_publish_when_upload_finished(Page& page, const PublishTask& task,
                                                           const fs::path& log_path, Evidence& evidence,
                                                           const fs::path& screenshot_dir, std::string& step) {
    step = "publish_or_manual_confirmation";
    _attempt_final_publish(page, log_path, task, evidence, screenshot_dir);
    // `round` equals the presses made so far. With a limit of 3, the question after presses 1 and
    // 2 leads to another wait, and after the third it ends the run, so there are at most three
    // presses.
    for (int round = 1; _answer_unfinished_upload_confirm(page, log_path, task); ++round) {
        // Set before the limit is tested, so that giving up is put down to the upload and not to
        // the publish step.
        step = "select_video";
        if (round >= UNFINISHED_CONFIRM_ROUNDS)
            throw VideoUploadError("the platform still said the video had not finished uploading after " +
                                   std::to_string(round) + " publish presses; nothing was published. Check the "
                                   "upload in the platform's page, then run the task again");
        // Each wait starts a fresh tracker: the stall allowance begins anew, and percentages
        // reported earlier may be reported again.
        _wait_for_upload_finished(page, task, log_path);
        step = "publish_or_manual_confirmation";
        _attempt_final_publish(page, log_path, task, evidence, screenshot_dir);
    }
}

}  // namespace qc
