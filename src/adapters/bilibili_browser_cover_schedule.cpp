// The cover and schedule steps of every browser adapter, driven by the
// platform's COVER_* and SCHEDULE_* tables.

#include <algorithm>

#include "adapters/bilibili_browser.h"
#include "adapters/publish_step_refused.h"
#include "adapters/schedule_window.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/schedule_time.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Nominal waits of the steps; scaled like every selector wait.
constexpr int CONTROL_WAIT_MS = 10000;
// Shared by the inputs still missing once one has taken the image; it replaces the CONTROL_WAIT_MS
// deadline and is not added to it.
constexpr int EXTRA_INPUT_WAIT_MS = 1500;
constexpr int COVER_UPLOAD_WAIT_MS = 30000;
// Counted from the pause after the confirm click, with the dialog looked for again every 250 ms
// until then.
constexpr int DIALOG_CLOSE_WAIT_MS = 5000;

// Starts with a space because refuse() in _set_cover appends it straight after the full stop that
// ends the reason.
const char* const COVER_ADVICE =
    " Nothing was published. Choose another image (PNG or JPEG), or leave the cover empty to let the platform "
    "choose one, then run the task again.";

// Sets a value through the input element's own value setter, then fires the
// input and change events a script framework listens to; read-only inputs
// that ignore typing take their value this way.
const char* const SET_VALUE_THROUGH_NATIVE_SETTER = R"JS((element, value) => {
  const prototype = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
                                                           : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
  element.dispatchEvent(new Event('input', { bubbles: true }));
  element.dispatchEvent(new Event('change', { bubbles: true }));
  return element.value;
})JS";

// The offset east of UTC, in minutes, that the page's clock uses at an instant.
const char* const PAGE_OFFSET_MINUTES_AT = "(ms) => -new Date(ms).getTimezoneOffset()";

}  // namespace

// Polls a selector table in its own order and returns the first match that is visible, so entries
// placed earlier win. An empty table gives nullopt at once, just as a time-out does; callers that
// must tell "this platform has no such step" from "the control is missing" therefore test the
// table for emptiness first. Just the first element matched by each selector is looked at.
std::optional<pagedriver::Locator> BilibiliBrowserAdapter::_first_visible(Page& page, const std::string& table,
                                                                         int timeout_ms) {
    const Selectors& selectors = tables().strings(table);
    if (selectors.empty()) return std::nullopt;
    const long long deadline = monotonic_ms() + _selector_timeout_ms(timeout_ms);
    while (true) {
        for (const auto& selector : selectors) {
            try {
                Locator candidate = page.locator(selector).first();
                if (candidate.is_visible()) return candidate;
            } catch (const std::exception&) {
                // The catch swallows every std::exception, so cancellation gets its own check
                // here; otherwise the failed probe counts as not visible and the next selector is
                // tried.
                _check_cancelled();
            }
        }
        // Tested after a whole pass, so even a wait of 0 looks at each selector once. The
        // dialog-closing loop in _set_cover relies on that for a single look.
        if (monotonic_ms() >= deadline) return std::nullopt;
        _pause(page, 250);
    }
}

// Each step name is stored before its call, so when a step throws, the caller's string still names
// the one that was running. Nothing is caught here: a refused cover leaves the schedule untouched.
void BilibiliBrowserAdapter::_apply_cover_and_schedule(Page& page, const PublishTask& task, const fs::path& log_path,
                                                       Evidence& evidence, const fs::path& screenshot_dir,
                                                       std::string& step) {
    // An empty path counts as no cover, the same as a missing one.
    if (task.cover_path && !task.cover_path->empty()) {
        step = "set_cover";
        _set_cover(page, task, log_path, evidence, screenshot_dir);
    }
    if (task.scheduled_at) {
        step = "set_schedule";
        _set_schedule(page, task, log_path, evidence, screenshot_dir);
    }
}

// The tables decide which stages exist. An empty table for the opener, dialog, uploaded sign or
// confirm button skips that stage, while a filled one makes it compulsory and its absence refuses
// the task. The overlay and clear buttons are optional even when listed, and an image input is
// needed in every case.
void BilibiliBrowserAdapter::_set_cover(Page& page, const PublishTask& task, const fs::path& log_path,
                                        Evidence& evidence, const fs::path& screenshot_dir) {
    const fs::path image = expand_home(*task.cover_path);
    const std::string file_name = path_text(image.filename());
    const std::string name = _platform_name();
    // Ends in a throw on every path, so code after a line such as "if (!opener) refuse(...)" may
    // use the optional without another test.
    auto refuse = [&](const std::string& why) {
        throw PublishStepRefused(name + " could not set the cover " + file_name + ": " + why + "." + COVER_ADVICE);
    };
    _say("[INFO] 设置封面: " + file_name);
    _step_log(log_path, task, "cover_set_started", "ok", "", {{"file", file_name}});

    // Guides and notices that may lie over the cover control.
    if (auto overlay = _first_visible(page, "COVER_OVERLAY_CLOSE_SELECTORS", 500)) {
        // A notice that cannot be closed is not fatal by itself: if it does block the cover
        // control, the click on that control fails below and is refused with its own reason.
        try {
            overlay->click(_selector_timeout_ms(2000));
            _pause(page, 500);
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    if (!tables().strings("COVER_OPEN_SELECTORS").empty()) {
        auto opener = _first_visible(page, "COVER_OPEN_SELECTORS", CONTROL_WAIT_MS);
        if (!opener) refuse("the page shows none of its cover controls (COVER_OPEN_SELECTORS)");
        try {
            opener->click(_selector_timeout_ms(CONTROL_WAIT_MS));
        } catch (const std::exception& e) {
            // Comes before refuse() so that a cancelled run is not reported as a problem with the
            // cover control.
            _check_cancelled();
            refuse(std::string("its cover control could not be pressed (") + e.what() + ")");
        }
    }
    if (!tables().strings("COVER_DIALOG_SELECTORS").empty() &&
        !_first_visible(page, "COVER_DIALOG_SELECTORS", CONTROL_WAIT_MS))
        refuse("the cover editor did not open (COVER_DIALOG_SELECTORS)");
    // An editor that holds an earlier image takes a new one only once cleared.
    if (auto clear = _first_visible(page, "COVER_CLEAR_SELECTORS", 1000)) {
        clear->click(_selector_timeout_ms(CONTROL_WAIT_MS));
        _pause(page, 500);
    }

    // Holds the selectors whose inputs took the file. One is enough to go on; the list goes into
    // the log to show which build's entries matched.
    const Json handed = _hand_cover_to_inputs(page, image);
    if (handed.empty()) refuse("the cover editor shows no image input (COVER_INPUT_SELECTORS)");
    // The uploaded sign is awaited before the confirm button is even looked for, so the editor is
    // not confirmed while the image is still on its way.
    if (!tables().strings("COVER_UPLOADED_SELECTORS").empty() &&
        !_first_visible(page, "COVER_UPLOADED_SELECTORS", COVER_UPLOAD_WAIT_MS))
        refuse("the platform did not show the uploaded image (COVER_UPLOADED_SELECTORS)");

    if (!tables().strings("COVER_CONFIRM_SELECTORS").empty()) {
        auto confirm = _first_visible(page, "COVER_CONFIRM_SELECTORS", CONTROL_WAIT_MS);
        if (!confirm) refuse("the cover editor shows no confirm button (COVER_CONFIRM_SELECTORS)");
        confirm->click(_selector_timeout_ms(CONTROL_WAIT_MS));
        _pause(page, 500);
    }
    // The editor must have closed: one still open did not take the image.
    if (!tables().strings("COVER_DIALOG_SELECTORS").empty()) {
        const long long deadline = monotonic_ms() + _selector_timeout_ms(DIALOG_CLOSE_WAIT_MS);
        // A wait of 0 makes each look a single pass, which leaves the timing to this loop's own
        // deadline. A dialog already gone at the first look costs no further pause.
        while (_first_visible(page, "COVER_DIALOG_SELECTORS", 0)) {
            if (monotonic_ms() >= deadline) refuse("the cover editor stayed open after its confirm button");
            _pause(page, 250);
        }
    }
    _step_log(log_path, task, "cover_set", "ok", "", {{"file", file_name}, {"inputs", handed}});
    _say("[OK] 封面已设置: " + file_name);
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "cover-set", &log_path, &task));
}

// Gives the same image to the first match of each listed input and returns the selectors that took
// it, in the order they did; an empty array means none did. With unscaled waits, if the first of
// three inputs takes the file 1200 ms in, the deadline moves to about 2700 ms: one that mounts at
// 2000 ms is still served, and one that never mounts ends the loop at the first check past 2700
// ms.
Json BilibiliBrowserAdapter::_hand_cover_to_inputs(Page& page, const fs::path& image) {
    const Selectors& selectors = tables().strings("COVER_INPUT_SELECTORS");
    // Marks inputs already served, so that later passes do not upload the image to them again.
    std::vector<bool> done(selectors.size(), false);
    Json handed = Json::array();
    // The first input may mount late; the others get a short while together
    // from then on, so the entries of another build of the page cost one
    // short wait, not one long wait each.
    long long deadline = monotonic_ms() + _selector_timeout_ms(CONTROL_WAIT_MS);
    while (true) {
        for (size_t i = 0; i < selectors.size(); ++i) {
            if (done[i]) continue;
            try {
                Locator input = page.locator(selectors[i]).first();
                // An input not on the page is passed over at once, so it does not use up the
                // time-out of set_input_files. Visibility is not asked for, since pages commonly
                // hide their file inputs behind a styled button.
                if (input.count() == 0) continue;
                input.set_input_files(image, _selector_timeout_ms(CONTROL_WAIT_MS));
                done[i] = true;
                // Must stand before the push_back: handed is empty just at the first success, so
                // later successes do not move the deadline again.
                if (handed.empty()) deadline = monotonic_ms() + _selector_timeout_ms(EXTRA_INPUT_WAIT_MS);
                handed.push_back(selectors[i]);
            } catch (const std::exception&) {
                // An input that failed stays unmarked and is tried again on the next pass, as long
                // as the deadline allows.
                _check_cancelled();
            }
        }
        if (handed.size() == selectors.size() || monotonic_ms() >= deadline) return handed;
        _pause(page, 250);
    }
}

// Any method name other than the two tested here falls to the branch that types over the old
// value.
void BilibiliBrowserAdapter::_write_schedule_field(const Locator& field, const std::string& text) {
    const std::string& method = tables().text("SCHEDULE_FILL_METHOD");
    const int timeout = _selector_timeout_ms(CONTROL_WAIT_MS);
    if (method == "native_setter") {
        field.evaluate(SET_VALUE_THROUGH_NATIVE_SETTER, text, timeout);
    } else if (method == "fill") {
        field.fill(text, timeout);
    } else {
        // Select all and type over it: a field emptied on the way may refill
        // itself with its old value.
        field.click(timeout);
        field.press("Control+A", timeout);
        field.type(text, 0, timeout);
    }
    // Leaving the field lets page code that acts on blur run now, before _set_schedule reads the
    // value back.
    field.evaluate("(element) => element.blur()", nullptr, timeout);
}

// Switches scheduling on, writes each field, confirms where a confirm button is shown, and then
// compares what the page holds with what was written. Any difference refuses the task, so it never
// goes on with a time the page has changed.
void BilibiliBrowserAdapter::_set_schedule(Page& page, const PublishTask& task, const fs::path& log_path,
                                           Evidence& evidence, const fs::path& screenshot_dir) {
    const ScheduleTime when = parse_scheduled_at(*task.scheduled_at);
    const std::string name = _platform_name();
    const std::string advice = " Nothing was published. Choose a time " + ScheduleWindow::of(tables()).describe() +
                               ", or check the schedule control of the page, then run the task again.";
    auto refuse = [&](const std::string& why) {
        throw PublishStepRefused(name + " could not schedule the work for " + when.wall_text() + ": " + why + "." +
                                 advice);
    };
    _say("[INFO] 设置定时发布: " + when.wall_text());
    _step_log(log_path, task, "schedule_set_started", "ok", "", {{"scheduled_at", *task.scheduled_at}});

    auto enable = _first_visible(page, "SCHEDULE_ENABLE_SELECTORS", CONTROL_WAIT_MS);
    if (!enable) refuse("the page shows no 定时发布 control (SCHEDULE_ENABLE_SELECTORS)");
    enable->click(_selector_timeout_ms(CONTROL_WAIT_MS));
    _pause(page, 500);

    // The page reads the time in its own clock's zone.
    const int page_offset_s =
        page.evaluate(PAGE_OFFSET_MINUTES_AT, when.epoch_seconds * 1000).get<int>() * 60;
    // Pairs a selector table with the exact text for its field; the same text is written first and
    // compared in the read-back.
    struct Field {
        std::string table;
        std::string expected;
    };
    // The offset is asked for at the scheduled instant, not for now, so a daylight-saving change
    // in between is counted. A page eight hours east of UTC reports -480, which becomes 480
    // minutes and then 28800 seconds, and an instant of 00:30 UTC is written as 08:30.
    std::vector<Field> fields = {{"SCHEDULE_INPUT_SELECTORS",
                                  when.wall_text(page_offset_s, tables().text("SCHEDULE_INPUT_FORMAT"))}};
    // Pages that split date and time list a second field here; without it the single field carries
    // the whole text.
    if (!tables().strings("SCHEDULE_TIME_INPUT_SELECTORS").empty())
        fields.push_back({"SCHEDULE_TIME_INPUT_SELECTORS",
                          when.wall_text(page_offset_s, tables().text("SCHEDULE_TIME_FORMAT"))});

    // Filled in step with fields, so found[i] is the input that received fields[i].expected.
    std::vector<Locator> found;
    for (const auto& field : fields) {
        auto input = _first_visible(page, field.table, CONTROL_WAIT_MS);
        if (!input) refuse("the page shows no schedule field (" + field.table + ")");
        try {
            _write_schedule_field(*input, field.expected);
        } catch (const std::exception& e) {
            _check_cancelled();
            refuse(std::string("its schedule field did not take the time (") + e.what() + ")");
        }
        found.push_back(*input);
    }
    // Pressed once all fields are written, and before the read-back, so that the check sees what
    // the page kept after confirming. Pages without such a button go on after the short wait.
    if (auto confirm = _first_visible(page, "SCHEDULE_CONFIRM_SELECTORS", 1000))
        confirm->click(_selector_timeout_ms(CONTROL_WAIT_MS));
    _pause(page, 1000);

    // Read back: a page that moved the time would publish at another one.
    Json held = Json::array();
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string value;
        try {
            value = found[i].input_value(_selector_timeout_ms(CONTROL_WAIT_MS));
        } catch (const std::exception& e) {
            _check_cancelled();
            refuse(std::string("its schedule field could not be read back (") + e.what() + ")");
        }
        held.push_back(value);
        // The comparison is exact text, so the format tables must spell the time just as the page
        // shows it: "8:05" for an expected "08:05" is refused.
        if (value != fields[i].expected) {
            // Logged before refuse() throws, since nothing after that call runs.
            _step_log(log_path, task, "schedule_mismatch", "failed", "",
                      {{"expected", fields[i].expected}, {"page_value", value}});
            refuse("the page holds " + value + " instead of " + fields[i].expected +
                   " (the platform moved the time or did not take it)");
        }
    }
    _step_log(log_path, task, "schedule_set", "ok", "", {{"scheduled_at", *task.scheduled_at}, {"page_value", held}});
    _say("[OK] 定时发布已设置: " + when.wall_text());
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "schedule-set", &log_path, &task));
}

}  // namespace qc
