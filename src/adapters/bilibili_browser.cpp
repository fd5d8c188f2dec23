// Tables, validation and the run pipeline of the Bilibili browser adapter.

#include "adapters/bilibili_browser.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "adapters/account_profile.h"
#include "adapters/adapter_text.h"
#include "adapters/browser_closer.h"
#include "adapters/browser_error_kinds.h"
#include "adapters/run_environment.h"
#include "adapters/schedule_window.h"
#include "core/asset_path.h"
#include "core/cancellation.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "core/schedule_time.h"
#include "core/text.h"
#include "pagedriver/errors.h"

namespace qc {

namespace fs = std::filesystem;

// Registering the error kinds in the constructor has it done before any run of this object.
BilibiliBrowserAdapter::BilibiliBrowserAdapter() : console_(&std::cout) { register_browser_error_kinds(); }

BilibiliBrowserAdapter::~BilibiliBrowserAdapter() = default;

// ---- class-level tables ----

PublishPlatform BilibiliBrowserAdapter::platform() const { return PublishPlatform::BILIBILI; }

// Loads on first use and keeps the result, so a bad override file raises its ValidationError from
// whichever call comes first. References taken from here, also through the list accessors below,
// end with the next load_tables().
const AdapterTables& BilibiliBrowserAdapter::tables() const {
    if (!tables_) tables_ = AdapterTables::load(platform());
    return *tables_;
}

// A table that the platform's document lacks reads as an empty list, so callers can loop over it
// without a test. The list is static because a reference to it is returned.
const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::_optional_table(const std::string& name) const {
    static const Selectors none;
    return tables().has(name) ? tables().strings(name) : none;
}

// The order of the list decides, not the position on the page. A selector whose lookup throws
// counts as absent and the next one is tried.
std::optional<std::string> BilibiliBrowserAdapter::_first_present(Page& page, const Selectors& selectors) {
    for (const auto& selector : selectors) {
        try {
            if (page.locator(selector).count() > 0) return selector;
        } catch (const std::exception&) {
            // A stop request closes the browser, which makes lookups fail too. Without this check
            // a stop would pass for a missing element.
            _check_cancelled();
        }
    }
    return std::nullopt;
}

std::optional<std::string> BilibiliBrowserAdapter::_wait_for_any(Page& page, const Selectors& selectors,
                                                                 int timeout_ms) {
    // The monotonic clock keeps the deadline in place when the system time is changed.
    const long long deadline = monotonic_ms() + _selector_timeout_ms(timeout_ms);
    while (true) {
        // Looking comes before the deadline test, so the page is searched at least once even with
        // a time-out of 0.
        if (auto found = _first_present(page, selectors)) return found;
        // A redirect to the login page ends the wait early. The caller gets the same nullopt as
        // after a time-out and has to tell the two apart itself.
        if (_is_login_redirect_page(page) || monotonic_ms() >= deadline) return std::nullopt;
        _pause(page, 500);
    }
}

bool BilibiliBrowserAdapter::_is_home_address(const std::string& url) const {
    const size_t scheme = url.find("://");
    // The search starts behind "://" to skip the slashes of the scheme. Without a scheme,
    // "host/page?a=1" gives the path "/page"; an address with no slash after the host counts as
    // "/".
    const size_t path_start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    const std::string path = path_start == std::string::npos ? "/" : without_query(url.substr(path_start));
    const auto& homes = _optional_table("HOME_ADDRESS_PATHS");
    // Whole paths are compared: with "/home" in the table, "/home/x" does not match. If the
    // platform has no such table, no address is a home address.
    return std::find(homes.begin(), homes.end(), path) != homes.end();
}

void BilibiliBrowserAdapter::load_tables() {
    // Dropping the old tables makes tables() read the workspace file again. If that throws,
    // tables_ stays empty and the next use tries once more.
    tables_.reset();
    tables();
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::VIDEO_INPUT_SELECTORS() const {
    return tables().strings("VIDEO_INPUT_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::TITLE_SELECTORS() const {
    return tables().strings("TITLE_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::DESCRIPTION_SELECTORS() const {
    return tables().strings("DESCRIPTION_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::TAG_SELECTORS() const {
    return tables().strings("TAG_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::PUBLISH_BUTTON_SELECTORS() const {
    return tables().strings("PUBLISH_BUTTON_SELECTORS");
}

// Returned by value, so the text outlives a reload, unlike the lists around it.
std::string BilibiliBrowserAdapter::AUTO_PUBLISH_ENV() const { return tables().text("AUTO_PUBLISH_ENV"); }

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::PUBLISH_SUCCESS_URL_KEYWORDS() const {
    return tables().strings("PUBLISH_SUCCESS_URL_KEYWORDS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::PUBLISH_SUCCESS_TEXT_KEYWORDS() const {
    return tables().strings("PUBLISH_SUCCESS_TEXT_KEYWORDS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::PUBLISH_FAILURE_TEXT_KEYWORDS() const {
    return tables().strings("PUBLISH_FAILURE_TEXT_KEYWORDS");
}

int BilibiliBrowserAdapter::PUBLISH_VERIFY_TIMEOUT_SECONDS() const {
    // Override values are capped at INT_MAX when they are loaded, so the cast keeps them
    // unchanged.
    return static_cast<int>(tables().integer("PUBLISH_VERIFY_TIMEOUT_SECONDS"));
}

int BilibiliBrowserAdapter::PUBLISH_VERIFY_POLL_INTERVAL_SECONDS() const {
    // An override of 0 is refused at load time because of the ending of this name, so a workspace
    // file cannot turn the polling into a loop without pauses.
    return static_cast<int>(tables().integer("PUBLISH_VERIFY_POLL_INTERVAL_SECONDS"));
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::PUBLISH_FORM_DISAPPEAR_SELECTORS() const {
    return tables().strings("PUBLISH_FORM_DISAPPEAR_SELECTORS");
}

const BilibiliBrowserAdapter::Selectors& BilibiliBrowserAdapter::PUBLISH_SUCCESS_APPEAR_SELECTORS() const {
    return tables().strings("PUBLISH_SUCCESS_APPEAR_SELECTORS");
}

std::string BilibiliBrowserAdapter::UPLOAD_URL() const { return tables().text("UPLOAD_URL"); }

// ---- configuration of one adapter object ----

void BilibiliBrowserAdapter::set_console(std::ostream* out) { console_ = out ? out : &std::cout; }

// The pointer is stored as given, null included, so the object behind it has to live as long as
// this adapter may use it.
void BilibiliBrowserAdapter::set_prompt_input(ManualPromptInput* input) { prompt_input_ = input; }

// ---- support ----

std::string BilibiliBrowserAdapter::_platform_name() const { return title_case(to_text(platform())); }

// Does nothing when no cancellation is attached. The handlers below that swallow errors call this
// first, because a failed browser call may be the effect of a stop request.
void BilibiliBrowserAdapter::_check_cancelled() const {
    if (cancellation() && cancellation()->is_cancelled())
        throw CancelledError("the run was stopped on request and its browser was closed; run the task again to publish it");
}

void BilibiliBrowserAdapter::_pause(int nominal_ms) {
    scaled_sleep_ms(nominal_ms, cancellation());
    // Checked after the sleep, so a stop requested during it ends the run here and not at some
    // later page call.
    _check_cancelled();
}

void BilibiliBrowserAdapter::_pause(Page& page, int nominal_ms) {
    // Must run before the window check: a stop request closes the context as well and would
    // otherwise be reported as a closed or crashed window.
    _pause(nominal_ms);
    // Polling loops such as _wait_for_any() swallow lookup errors, so without this test they would
    // go on polling a dead window until their time runs out.
    if (page.context().is_closed())
        throw pagedriver::BrowserClosedError(
            "the browser window was closed or crashed during the run; run the task again");
}

// Scales the time-out but keeps a floor of 500 ms, or of the nominal value if that is smaller, so
// that a small time scale leaves the page time to answer. At scale 0.01, 10000 gives 100 and is
// raised to 500, while 200 gives 2 and is raised to 200.
int BilibiliBrowserAdapter::_selector_timeout_ms(int nominal_ms) const {
    double scaled = std::lround(nominal_ms * time_scale());
    return static_cast<int>(std::max(scaled, static_cast<double>(std::min(nominal_ms, 500))));
}

void BilibiliBrowserAdapter::_say(const std::string& line) {
    // An attached observer takes the line in place of the console; the line is not written to
    // both.
    if (observer()) observer()->line(line);
    else *console_ << line << std::endl;
}

std::optional<int> BilibiliBrowserAdapter::_wait_for_login(
    Page& page, const std::function<std::optional<std::string>(int)>& poll) {
    // `waited` counts nominal seconds, three for each pass, and not the scaled time really slept.
    // A login found by the second poll returns 6.
    for (int waited = 3; waited <= LOGIN_WAIT_S; waited += 3) {
        _pause(page, 3000);
        // The poll returns the line to show once it detects the login, and nullopt while it does
        // not.
        if (auto detected = poll(waited)) {
            _say(*detected);
            return waited;
        }
        // Both numbers are multiples of 3, so the reminder comes on every fifth pass.
        if (waited % 15 == 0)
            _say("  Still waiting for login... (" + std::to_string(waited) + "/" + std::to_string(LOGIN_WAIT_S) +
                 "s)");
    }
    return std::nullopt;
}

// ---- validation and the run ----

void BilibiliBrowserAdapter::validate_task(const PublishTask& task, bool windows_paths_ok) {
    if (task.platform != platform())
        throw ValidationError("unsupported platform for " + _platform_name() + " browser adapter: " +
                              to_text(task.platform));
    // Trimming first means that a text of nothing but white space is refused like an empty one.
    if (trim_unicode(task.task_id).empty()) throw ValidationError("task_id is required");
    if (trim_unicode(task.title).empty()) throw ValidationError("title is required");
    validate_local_asset_path(task.video_path, true, windows_paths_ok);
    // A missing cover and an empty cover path both mean that there is no cover to check.
    if (task.cover_path && !task.cover_path->empty())
        validate_local_asset_path(*task.cover_path, true, windows_paths_ok);
    // Needs the tables, so validation can already load the workspace file and raise its errors.
    check_cover_and_schedule(task, tables());
}

PublishResult BilibiliBrowserAdapter::run(const PublishTask& task, bool windows_paths_ok) {
    // An invalid task throws before a profile is reserved or a folder is created.
    validate_task(task, windows_paths_ok);
    // Reads the workspace file anew for each run, so an edit made between two runs of the same
    // object takes effect.
    load_tables();
    // Having no usable browser is an ordinary result and not an exception: the task waits for the
    // user, and the profile is not reserved.
    if (!browser_adapters_can_run())
        return PublishResult(task.task_id, task.platform, TaskStatus::WAITING_USER,
                             no_browser_message(_platform_name(), "run this task again"));
    // Held for the whole run: no second run opens this account's profile.
    FileLock profile_hold = reserve_profile(_browser_dirs(task).profile_dir, to_text(platform()), task.account);
    return _run_windows(task);
}

namespace {

// Creates a run folder; says which folder failed and what to check.
void create_run_folder(const fs::path& folder) {
    std::error_code ec;
    // A folder that already exists is no error here; `ec` is set only when the path cannot be made
    // into a folder.
    fs::create_directories(folder, ec);
    if (ec)
        throw FileSystemError("cannot create the folder " + path_text(folder) + " (" + ec.message() +
                              "); check that the workspace is writable");
}

const std::vector<std::string> FORM_READY_SELECTORS = {"input[placeholder*='标题']", "input[placeholder*='短标题']",
                                                       "textarea[placeholder*='标题']"};

}  // namespace

BilibiliBrowserAdapter::Selectors BilibiliBrowserAdapter::_form_ready_selectors() const {
    // Works on a copy, so the shared list stays as it is. Entries of the optional table come after
    // the fixed ones and do not replace them.
    Selectors selectors = FORM_READY_SELECTORS;
    for (const auto& selector : _optional_table("TITLE_READY_SELECTORS")) selectors.push_back(selector);
    return selectors;
}

// Takes the task from the folders to the final result, with each stage relying on the page state
// the one before left behind. Errors raised before the try block, such as a folder that cannot be
// created, reach the caller as exceptions; those inside it are turned into a result by
// _failed_result().
PublishResult BilibiliBrowserAdapter::_run_windows(const PublishTask& task) {
    const std::string upload_url = _upload_url();
    const BrowserDirs dirs = _browser_dirs(task);
    create_run_folder(dirs.profile_dir);
    create_run_folder(dirs.screenshot_dir);
    // The log's folder has to exist before the first _step_log() call below.
    create_run_folder(dirs.log_path.parent_path());
    const fs::path& log_path = dirs.log_path;
    const fs::path& screenshot_dir = dirs.screenshot_dir;

    // Collects the paths of the screenshots through the whole run. The helpers below add to it,
    // and both the normal and the failed result report what it holds by then.
    Evidence evidence;
    const bool auto_publish = _auto_publish_enabled();
    auto library_version = _pagedriver_version();
    // Lengths are in code points, so "标题" counts as 2 and not as its 6 bytes. The names of the
    // overridden tables are logged so that a run can be traced to the workspace settings it used.
    _step_log(log_path, task, "run_started", "ok", "",
              {{"upload_url", upload_url},
               {"video_path", task.video_path},
               {"title_length", code_point_count(task.title)},
               {"description_length", code_point_count(task.description)},
               {"tag_count", task.tags.size()},
               {"auto_publish", auto_publish},
               {"runtime_version", runtime_version()},
               {"platform", operating_system_description()},
               {"pagedriver_version", library_version ? Json(*library_version) : Json(nullptr)},
               {"workspace_tables", tables().overridden()}});
    _step_log(log_path, task, "paths_prepared", "ok", "",
              {{"profile_dir", path_text(dirs.profile_dir)},
               {"screenshot_dir", path_text(screenshot_dir)},
               {"log_path", path_text(log_path)}});

    // Captures by reference, so a result carries the screenshots taken up to the moment of the
    // call, with the log path added last.
    auto finished = [&](TaskStatus status, const std::string& message) {
        PublishResult result(task.task_id, task.platform, status, message);
        result.evidence_dir = path_text(screenshot_dir);
        result.evidence_paths = evidence;
        result.evidence_paths.push_back(path_text(log_path));
        return result;
    };

    // Names the stage in progress and is set before the stage begins, so the catch block can say
    // where the run ended.
    std::string step = "pagedriver_start";
    std::shared_ptr<BrowserContext> context;
    // These objects are declared outside the try block so that they are still alive in the catch
    // block. They are destroyed in reverse order: the cancel callback goes first, then the closer,
    // then this function's hold on the context.
    BrowserCloser closer(context, _last_page);
    std::unique_ptr<CancellationCallback> close_on_cancel;
    Page* page = nullptr;
    try {
        _check_cancelled();

        step = "browser_launch";
        _step_log(log_path, task, "browser_launch_started", "ok", "", {{"preferred_channel", "msedge"}});
        context = _launch_persistent_context(dirs.profile_dir);
        // The callback may run on another thread while this one tears down;
        // the weak pointer keeps the context alive for the duration of close().
        std::weak_ptr<BrowserContext> launched = context;
        // Closing the context from outside is what gets a stage out of a long browser call: the
        // call fails and the catch block reports the stop.
        close_on_cancel = std::make_unique<CancellationCallback>(cancellation(), [launched] {
            if (auto alive = launched.lock()) alive->close();
        });
        _step_log(log_path, task, "browser_launch_success");
        auto open_pages = context->pages();
        // Uses the first page that is already open and creates one only when there is none.
        page = open_pages.empty() ? &context->new_page() : open_pages.front();
        _last_page = page;

        step = "goto_upload";
        _open_upload_page(*page, upload_url, screenshot_dir, log_path, task, evidence, "opened");

        step = "ensure_logged_in";
        // An unconfirmed login is not a failure: the run ends as WAITING_USER with the log and
        // screenshots attached, and nothing has been uploaded yet.
        if (!_ensure_logged_in(*context, *page, upload_url, screenshot_dir, log_path, task, evidence)) {
            std::string message = _platform_name() +
                                  " browser opened, but login state was not confirmed yet. Please complete login in "
                                  "the opened browser and run again. Step log: " +
                                  path_text(log_path) + ". Screenshots: " + path_text(screenshot_dir) + ".";
            _step_log(log_path, task, "run_finished", "waiting_user", message);
            return finished(TaskStatus::WAITING_USER, message);
        }
        // Comes after the login check and before the upload, so a mismatch that throws here stops
        // the run before the video is handed over.
        _confirm_account_user(*page, dirs.profile_dir, log_path, task);

        step = "select_video";
        _select_video_file(*page, task, log_path, evidence, screenshot_dir);
        _wait_for_upload_finished(*page, task, log_path);
        _say("等待视频上传和处理完成...");
        bool form_seen = false;
        // At most 30 passes with a pause of 2000 ms each, about 60 seconds at normal time scale.
        // The inner break leaves only the selector loop; `form_seen` ends the outer one.
        for (int pass = 0; pass < 30 && !form_seen; ++pass) {
            for (const auto& selector : _form_ready_selectors()) {
                try {
                    if (page->locator(selector).first().is_visible()) {
                        form_seen = true;
                        break;
                    }
                } catch (const std::exception&) {
                    _check_cancelled();
                }
            }
            if (!form_seen) _pause(*page, 2000);
        }
        // Not seeing a title field does not end the run. It waits once more and goes on, since the
        // filling steps below handle their own errors.
        if (!form_seen) {
            _say("未检测到标题输入框，兜底等待5秒后继续...");
            _pause(*page, 5000);
        }
        _dismiss_dialogs(*page, log_path, task);

        step = "fill_title";
        // A failed title is logged and shown as a warning and the run goes on; description, tags
        // and declaration are treated alike. The cancel check comes first in each handler, so a
        // stop is not written down as a field error.
        try {
            _fill_title(*page, task, log_path);
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "fill_title_error", "warning", e.what());
            _say(std::string("[警告] 填写标题失败: ") + e.what());
        }

        step = "fill_description";
        try {
            _fill_description(*page, task, log_path);
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "fill_description_error", "warning", e.what());
            _say(std::string("[警告] 填写简介失败: ") + e.what());
        }

        step = "fill_tags";
        try {
            _fill_tags(*page, task, log_path);
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "fill_tags_error", "warning", e.what());
            _say(std::string("[警告] 填写标签失败: ") + e.what());
        }
        _say("[OK] 标题、话题、简介 已填写");
        evidence.push_back(_screenshot(*page, screenshot_dir, task.task_id, "after-basic-fields", &log_path, &task));

        step = "fill_copyright";
        _say("[INFO] 填写创作声明...");
        try {
            _fill_copyright_ai_declaration(*page, log_path, task);
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "fill_copyright_error", "warning", e.what());
            _say(std::string("[警告] 填写创作声明失败: ") + e.what());
        }
        evidence.push_back(_screenshot(*page, screenshot_dir, task.task_id, "after-copyright", &log_path, &task));
        // Has no try block of its own: unlike the fields above, an error thrown here goes to the
        // outer catch and ends the run.
        _apply_cover_and_schedule(*page, task, log_path, evidence, screenshot_dir, step);
        _say("[OK] 创作声明完成");
        _say("[DONE] 准备发布...");
        _step_log(log_path, task, "all_required_fields_filled", "ok",
                  "Title, description, tags, and copyright declaration (AI) filled. Category and cover are "
                  "auto-handled by platform.");
        evidence.push_back(_screenshot(*page, screenshot_dir, task.task_id, "form-filled", &log_path, &task));
        _say("[INFO] 等待发布按钮加载...");
        _pause(*page, 2000);
        _say("[DONE] 开始发布...");

        // From here on the publish button may have been pressed, so the run cannot simply be
        // repeated after an error without checking the outcome.
        _publish_when_upload_finished(*page, task, log_path, evidence, screenshot_dir, step);

        step = "verify_publish_result";
        // WAITING_USER means that no verdict was reached. The user is then asked, and the answer
        // replaces the outcome, unless the login was lost.
        TaskStatus outcome = _verify_publish_result(*page, log_path, task, evidence, screenshot_dir);
        // A lost login is no question for the user: the run ends waiting for a new login.
        if (outcome == TaskStatus::WAITING_USER && !_login_lost_during_verification()) {
            _say("无法自动判断发布结果，请手动确认。");
            outcome = _prompt_manual_outcome(log_path, task);
        }

        // The outcome is already known here, so a failed screenshot is only logged and does not
        // cost the run its result.
        try {
            evidence.push_back(_screenshot(*page, screenshot_dir, task.task_id, "manual-result", &log_path, &task));
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "manual_result_screenshot_failed", "failed", "",
                      {{"traceback", describe_error(e)}});
        }
        std::string message = _manual_result_message(outcome, log_path, screenshot_dir);
        // For a scheduled task PUBLISHED means that the site took the submission, not that the
        // video is visible yet, so the planned time is put in front of the message.
        if (outcome == TaskStatus::PUBLISHED && task.scheduled_at)
            message = "已提交定时发布，将于 " + parse_scheduled_at(*task.scheduled_at).wall_text() + " 发布。" + message;
        _step_log(log_path, task, "run_finished", to_text(outcome), message);
        return finished(outcome, message);
    } catch (const std::exception& e) {
        bool cancelled = cancellation() && cancellation()->is_cancelled();
        // A stop closes the browser, so the error caught is often a failed page call. It is
        // replaced by a CancelledError naming the step: a stop during the upload reads as stopped
        // at "select_video". An error that is a CancelledError already keeps its own message.
        if (cancelled && !dynamic_cast<const CancelledError*>(&e)) {
            CancelledError stopped("the run was stopped on request at step " + step +
                                   " and its browser was closed; run the task again to publish it");
            return _failed_result(stopped, step, page, screenshot_dir, log_path, task, evidence);
        }
        // `page` is still null if the launch failed, so _failed_result() has to cope with having
        // no page.
        return _failed_result(e, step, page, screenshot_dir, log_path, task, evidence);
    }
}

}  // namespace qc
