#pragma once
// Publishes one task to Bilibili by driving a real browser window through the
// creator centre's upload page. It is the base of every browser adapter:
//
// - Class-level tables (selectors, keywords, time-outs, the upload address,
//   login cookie addresses and names) are virtual accessors named in capitals
//   that read the platform's tables document (AdapterTables) for
//   `platform()`, with the workspace's override file applied. A subclass
//   gives its values in its own document, not in C++; it adds accessors for
//   its extra tables the same way (`tables().integer("MAX_TAGS")`).
// - Every step is a virtual operation named with a leading underscore; a
//   subclass replaces the ones its pages need and may call the base version.
// - The run pipeline (`run`, `_run_windows`) is written once, here.
//
// A run owns its browser from launch to close; the browser closes on every
// ending, also on errors and on cancellation. Cancelling the adapter's token
// from another thread closes the browser at once; every wait then returns and
// the run ends `failed` through the normal error path.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adapters/adapter_tables.h"
#include "adapters/manual_prompt.h"
#include "adapters/publish_adapter.h"
#include "adapters/run_paths.h"
#include "core/json_files.h"
#include "core/platform.h"
#include "core/task_status.h"
#include "pagedriver/browser_context.h"
#include "pagedriver/locator.h"
#include "pagedriver/page.h"

namespace qc {

class BilibiliBrowserAdapter : public PublishAdapter {
public:
    using Page = pagedriver::Page;
    using BrowserContext = pagedriver::BrowserContext;
    using Locator = pagedriver::Locator;
    using Selectors = std::vector<std::string>;
    // Paths of the screenshots a run took, in order.
    using Evidence = std::vector<std::string>;

    BilibiliBrowserAdapter();
    ~BilibiliBrowserAdapter() override;

    // ---- class-level tables (values from the platform's tables document) ----
    virtual PublishPlatform platform() const;
    virtual const Selectors& VIDEO_INPUT_SELECTORS() const;
    virtual const Selectors& TITLE_SELECTORS() const;
    virtual const Selectors& DESCRIPTION_SELECTORS() const;
    virtual const Selectors& TAG_SELECTORS() const;
    virtual const Selectors& PUBLISH_BUTTON_SELECTORS() const;
    virtual std::string AUTO_PUBLISH_ENV() const;
    virtual const Selectors& PUBLISH_SUCCESS_URL_KEYWORDS() const;
    virtual const Selectors& PUBLISH_SUCCESS_TEXT_KEYWORDS() const;
    virtual const Selectors& PUBLISH_FAILURE_TEXT_KEYWORDS() const;
    virtual int PUBLISH_VERIFY_TIMEOUT_SECONDS() const;
    virtual int PUBLISH_VERIFY_POLL_INTERVAL_SECONDS() const;
    virtual const Selectors& PUBLISH_FORM_DISAPPEAR_SELECTORS() const;
    virtual const Selectors& PUBLISH_SUCCESS_APPEAR_SELECTORS() const;
    // Last fallback of _upload_url; the base declares none (empty).
    virtual std::string UPLOAD_URL() const;
    // Following the upload (upload_progress_wait.cpp): elements showing its
    // percentage, elements that show only once it finished, texts of an
    // upload error, how long it may go without advancing (nominal seconds,
    // scaled like every wait), and a confirm asking to publish an unfinished
    // upload with the buttons that decline it.
    virtual const Selectors& UPLOAD_PROGRESS_SELECTORS() const;
    virtual const Selectors& UPLOAD_DONE_SELECTORS() const;
    virtual const Selectors& UPLOAD_ERROR_TEXT_KEYWORDS() const;
    virtual int UPLOAD_STALL_SECONDS() const;
    virtual const Selectors& UPLOAD_UNFINISHED_CONFIRM_SELECTORS() const;
    virtual const Selectors& UPLOAD_UNFINISHED_CANCEL_SELECTORS() const;

    // The effective tables of `platform()`: the built-in document with the
    // default workspace's override file applied. Loaded at the start of each
    // run and login check (load_tables), or on first use; a ValidationError
    // names the override file and the key.
    const AdapterTables& tables() const;
    // Reads the tables again (the override file may have changed).
    void load_tables();

    // ---- public operations ----
    // Opens the upload page in `workspace_root`'s profile, decides login and
    // waits up to three minutes for it; publishes nothing. Returns the
    // login-only record (platform, upload_url, profile_dir, status, message|error).
    // `account` names the account whose profile is used (empty: the default
    // one); a named account adds "account" to the record, and a user name
    // read from the page once logged in adds "user_name" (and is stored as
    // the account's user). A profile in use by another run gives "failed"
    // with a BusyError.
    virtual Json ensure_login_only(const std::filesystem::path& workspace_root, const std::string& account = {});
    void validate_task(const PublishTask& task, bool windows_paths_ok) override;
    PublishResult run(const PublishTask& task, bool windows_paths_ok) override;

    // Opens the page a run opens in `workspace_root`'s profile, with the same
    // launch as a run (once more when the platform showed another page that
    // is not a login page first), and reports without filling, clicking or
    // uploading:
    // `url` reached, `login` by this adapter's login tests, and per selector
    // table (`tables`) each selector's match count and visibility now and the
    // one a run would use (`chosen`); one screenshot to `screenshot_file`.
    // `status` is "ok" (every required table finds an element), "broken"
    // (`broken_tables` names those that do not), "login_required" or "failed"
    // (with `error`). The tables are read first: a ValidationError of the
    // override file leaves before any browser starts. The browser closes on
    // every ending; cancellation ends the check as "failed".
    // With a video, the check first hands it to the page's video input (a
    // platform that builds its form after the upload shows it then); nothing
    // is filled or published, though the platform may keep a draft.
    virtual Json check_page(const std::filesystem::path& workspace_root, const std::filesystem::path& screenshot_file,
                            const std::filesystem::path& video = {});
    // Tables a page must satisfy for check_page: the video input, title and
    // publish-button tables this platform does not leave empty.
    std::vector<std::string> page_check_required_tables() const;

    // Console lines go to `out` (default: standard output).
    void set_console(std::ostream* out);
    // The manual-outcome question reads from `input` (default: standard input).
    void set_prompt_input(ManualPromptInput* input);

protected:
    // ---- the pipeline ----
    virtual PublishResult _run_windows(const PublishTask& task);

    // ---- session and login ----
    virtual void _open_upload_page(Page& page, const std::string& upload_url, const std::filesystem::path& screenshot_dir,
                                   const std::filesystem::path& log_path, const PublishTask& task, Evidence& evidence,
                                   const std::string& suffix);
    virtual bool _ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                                   const std::filesystem::path& screenshot_dir, const std::filesystem::path& log_path,
                                   const PublishTask& task, Evidence& evidence);

    // ---- the upload form ----
    virtual void _select_video_file(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                                    Evidence& evidence, const std::filesystem::path& screenshot_dir);
    // Waits while the upload advances and returns once the page shows it
    // finished (a done element on show, no percentage below 100). Logs
    // video_upload_progress {percent} at most once per 5 points and prints
    // "上传中 N%". Raises VideoUploadError when the page shows an upload
    // error or the upload did not advance for UPLOAD_STALL_SECONDS; does
    // nothing when no video was handed over.
    virtual void _wait_for_upload_finished(Page& page, const PublishTask& task,
                                           const std::filesystem::path& log_path);
    // The percentage the first visible progress element shows, if any.
    virtual std::optional<double> _read_upload_progress(Page& page);
    // Whether an element that shows only after the upload is on show.
    virtual bool _upload_done_shown(Page& page);
    // The upload error keyword the page's text shows, if any.
    virtual std::optional<std::string> _upload_error_shown(Page& page);
    // Whether the platform asks to confirm publishing an unfinished upload.
    bool _unfinished_upload_confirm_shown(Page& page);
    // Declines that confirm when it is on show (returns true); raises
    // VideoUploadError when no cancel button can be pressed.
    virtual bool _answer_unfinished_upload_confirm(Page& page, const std::filesystem::path& log_path,
                                                   const PublishTask& task);
    // One progress report: the step event, the console line, the observer.
    void _report_upload_progress(int percent, const std::filesystem::path& log_path, const PublishTask& task);
    // The publish press of the pipeline: when the platform answers it with
    // its unfinished-upload confirm, declines, waits for the upload again and
    // presses once more (at most three presses). `step` follows the stage.
    void _publish_when_upload_finished(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                                       Evidence& evidence, const std::filesystem::path& screenshot_dir,
                                       std::string& step);
    virtual void _fill_title(Page& page, const PublishTask& task, const std::filesystem::path& log_path);
    virtual void _fill_description(Page& page, const PublishTask& task, const std::filesystem::path& log_path);
    virtual void _fill_tags(Page& page, const PublishTask& task, const std::filesystem::path& log_path);

    // ---- publishing and its outcome ----
    virtual void _attempt_final_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                        Evidence& evidence, const std::filesystem::path& screenshot_dir);
    virtual TaskStatus _verify_publish_result(Page& page, const std::filesystem::path& log_path,
                                              const PublishTask& task, Evidence& evidence,
                                              const std::filesystem::path& screenshot_dir);

    // ---- locating and filling primitives ----
    // The first selector whose first match attaches within timeout_ms (each);
    // NotFoundError "No usable selector found for {action}. Last error: ..." otherwise.
    virtual Locator _first_working_locator(Page& page, const Selectors& selectors, const std::string& action,
                                           const std::filesystem::path& log_path, const PublishTask& task,
                                           int timeout_ms);
    // The first candidate that is filled and reads back the value;
    // NotFoundError "No usable field found for {action}. Last error: ..." otherwise.
    // The match of `selector` to fill for `action`: the first one, except for
    // a broad selector (BROAD_FIELD_SELECTORS), which stands for several
    // fields of a form: then the first match whose label names the action
    // (<ACTION>_LABEL_TEXTS, as TITLE_LABEL_TEXTS), nullopt when none does.
    std::optional<Locator> _labelled_match(Page& page, const std::string& selector, const std::string& action,
                                           const std::filesystem::path& log_path, const PublishTask& task);
    virtual Locator _fill_text_with_candidates(Page& page, const Selectors& selectors, const std::string& value,
                                               const std::string& action, const std::filesystem::path& log_path,
                                               const PublishTask& task, int timeout_ms);
    virtual void _fill_locator(const Locator& locator, const std::string& value);
    virtual void _fill_tag(const Locator& locator, const std::string& value);
    virtual std::string _locator_text(const Locator& locator);
    virtual bool _field_value_matches(const std::string& actual, const std::string& expected);
    virtual std::string _safe_page_text(Page& page);
    virtual void _dismiss_dialogs(Page& page, const std::filesystem::path& log_path, const PublishTask& task);

    // ---- outcome records ----
    virtual TaskStatus _prompt_manual_outcome(const std::filesystem::path& log_path, const PublishTask& task);
    virtual std::string _manual_result_message(TaskStatus outcome, const std::filesystem::path& log_path,
                                               const std::filesystem::path& screenshot_dir);
    virtual PublishResult _failed_result(const std::exception& error, const std::string& step, Page* page,
                                         const std::filesystem::path& screenshot_dir,
                                         const std::filesystem::path& log_path, const PublishTask& task,
                                         Evidence& evidence);
    virtual std::string _friendly_error_message(const std::exception& error, const std::string& step,
                                                const std::filesystem::path& log_path);

    // ---- browser, profile and folders ----
    virtual std::unique_ptr<BrowserContext> _launch_persistent_context(const std::filesystem::path& profile_dir);
    virtual void _repair_profile_on_crash(const std::filesystem::path& profile_dir, const std::string& error_text);
    virtual std::string _upload_url();
    virtual BrowserDirs _browser_dirs(const PublishTask& task);
    virtual std::optional<std::filesystem::path> _workspace_root_from_video(const std::string& video_path);

    // ---- which user is logged in (the account's identity) ----
    // The display name the page shows for the logged-in user
    // (ACCOUNT_NAME_SELECTORS, looked for up to a few seconds); nothing when
    // no selector shows a name.
    virtual std::optional<std::string> _read_account_name(Page& page);
    // After a confirmed login in a run: compares the user on the page with the
    // one stored for the task's account. Another user: AccountMismatchError
    // naming both (the run stops before anything is filled or clicked).
    // The same user, or none stored yet: stores the user as seen now. No name
    // on the page: a warning in the step log, and the run goes on.
    virtual void _confirm_account_user(Page& page, const std::filesystem::path& profile_dir,
                                       const std::filesystem::path& log_path, const PublishTask& task);
    // After a confirmed login check: stores the user the page shows as the
    // account's user and adds "user_name" to the login-only record.
    void _note_account_user(Page& page, const std::filesystem::path& profile_dir, Json& record);

    // ---- the page check ----
    // The address check_page opens: the upload address.
    virtual std::string _page_check_url();
    // What the page check does once the address has opened, before it
    // looks: nothing here; a platform whose form sits behind an entry
    // button opens it.
    virtual void _reach_form_for_check(Page& page);
    // {name, source, selectors: [{selector, count, visible[, error]}], chosen}
    // for the selector table `name` on the page as it is now.
    Json _survey_selector_table(Page& page, const std::string& name);

    // ---- login tests ----
    virtual std::vector<std::string> _login_cookie_domains();
    virtual std::set<std::string> _login_required_cookies();
    virtual bool _looks_logged_in(BrowserContext& context);
    virtual bool _check_login_via_localStorage(Page& page);
    // A login route (address) or the platform's login panel on show
    // (LOGIN_PANEL_SELECTORS): the signs that a session is gone, used while
    // a run goes on.
    virtual bool _is_login_redirect_page(Page& page);
    // Whether an address is one of the platform's login pages.
    bool _is_login_address(const std::string& url) const;
    // Whether the login panel is on show.
    bool _shows_login_panel(Page& page);
    // Loose invitations to log in anywhere in the page's text ("立即登录");
    // also stand on logged-in pages (promotions), so they only back a
    // login check before anything was done, never a verdict during a run.
    bool _shows_login_invitation(Page& page);
    // Distinct cookie names (never values) of the login addresses, sorted.
    virtual std::vector<std::string> _login_cookie_names(BrowserContext& context);

    // ---- evidence ----
    // PNG of the viewport to <dir>/<safe id>-<suffix>.png; logs
    // screenshot_saved when a log path and task are given. Errors propagate.
    virtual std::string _screenshot(Page& page, const std::filesystem::path& screenshot_dir, const std::string& task_id,
                                    const std::string& suffix, const std::filesystem::path* log_path = nullptr,
                                    const PublishTask* task = nullptr);
    virtual void _step_log(const std::filesystem::path& log_path, const PublishTask& task, const std::string& event,
                           const std::string& status = "ok", const std::string& message = "",
                           const Json& data = Json::object());
    virtual std::string _safe_task_id(const std::string& task_id);
    virtual std::optional<std::string> _safe_page_url(Page* page);
    virtual std::optional<std::string> _safe_page_title(Page* page);
    virtual bool _auto_publish_enabled();
    virtual std::optional<std::string> _pagedriver_version();

    virtual void _fill_copyright_ai_declaration(Page& page, const std::filesystem::path& log_path,
                                                const PublishTask& task);

    // ---- support for all operations ----
    // The platform value title-cased ("Bilibili", "Wechat_Channels").
    std::string _platform_name() const;
    // Waits a fixed nominal time, scaled by PUBLISHER_TIME_SCALE. Raises
    // CancelledError when the run was cancelled and BrowserClosedError when
    // the page's browser is gone, so no wait outlives the browser.
    void _pause(Page& page, int nominal_ms);
    // Waits without a page (same scaling and cancellation).
    void _pause(int nominal_ms);
    // Raises CancelledError when the run's token was cancelled. Every
    // operation that swallows an error calls it first, so cancellation always
    // escapes to the pipeline.
    void _check_cancelled() const;
    // A selector wait's time-out: nominal at time scale 1, shortened by the
    // scale (never below 500 ms) in tests.
    int _selector_timeout_ms(int nominal_ms) const;
    // Prints one console line and flushes; hands it to the run's observer
    // instead when one is set.
    void _say(const std::string& line);

    // Scrolls the page to its end and waits `pause_ms` (nominal); a page that
    // cannot be scrolled is left as it is.
    void _scroll_to_bottom(Page& page, int pause_ms);
    // How every publish click begins: logs final_publish_started, takes the
    // "before-final-publish" screenshot and scrolls to the end of the form.
    void _begin_final_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                              Evidence& evidence, const std::filesystem::path& screenshot_dir);
    // Remembers the page as it is just before the publish click (address and
    // text): a sign of success counts only when it is new since then.
    void _remember_page_before_publish(Page& page);
    // Remembers the control the publish click pressed: the form counts as
    // gone only once that control has gone.
    void _remember_publish_control(const Locator& control);

    // The longest wait for the user's login, in nominal seconds.
    static constexpr int LOGIN_WAIT_S = 180;
    // The login wait of a run: every 3 s (scaled) for up to LOGIN_WAIT_S,
    // `poll` is given the seconds waited, logs what it saw and returns the
    // console line of a login it detected (printed here), or nullopt; every
    // 15 s without one a "Still waiting" line. Returns the seconds waited
    // until the login, nullopt when the time ran out.
    std::optional<int> _wait_for_login(Page& page, const std::function<std::optional<std::string>(int)>& poll);
    // The end of a run's login wait that detected the login after
    // `detected_after` seconds (nullopt: the time ran out): reopens the upload
    // page after a login, takes the "after-login" screenshot and logs
    // login_confirmed, or login_timeout and prints `timeout_line`. Returns
    // whether the user logged in.
    bool _end_login_wait(Page& page, const std::string& upload_url, std::optional<int> detected_after,
                         const std::string& timeout_line, const std::filesystem::path& screenshot_dir,
                         const std::filesystem::path& log_path, const PublishTask& task, Evidence& evidence);

    // True once this run wrote `final_publish_clicked`. The page's signs of
    // success (addresses, texts, a vanished form) stand for this run's publish
    // only then; without a click they may be left over from earlier works.
    bool _publish_was_clicked() const;
    // True once this run wrote `video_upload_failed`: no video was handed over.
    bool _video_selection_failed() const;
    // True once verification found the login page (`verify_login_lost`).
    bool _login_lost_during_verification() const;
    // True once verification found the platform asking for a verification
    // code after the click (`verify_needs_verification`): nothing is posted
    // until a person types it.
    bool _verification_asked_during_verification() const;
    // A list table that only some platforms' documents hold; empty elsewhere.
    const Selectors& _optional_table(const std::string& name) const;
    // The first of `selectors` (in order) with a match on the page now.
    std::optional<std::string> _first_present(Page& page, const Selectors& selectors);
    // Waits until one of `selectors` has a match (polling every 500 ms,
    // nominal `timeout_ms`, scaled) and returns it; nullopt when the time ran
    // out or the page went to a login page meanwhile (a session that dies
    // only after the page loaded).
    std::optional<std::string> _wait_for_any(Page& page, const Selectors& selectors, int timeout_ms);
    // Whether an address is the platform's home page (HOME_ADDRESS_PATHS),
    // where a swallowed publish lands as well: no sign of success.
    bool _is_home_address(const std::string& url) const;
    // The signs that the upload form is on screen: the base's title fields
    // and the platform's TITLE_READY_SELECTORS (frames included).
    Selectors _form_ready_selectors() const;

    // ---- cover and scheduled publishing ----
    // Both run after the form is filled and before the publish click; each
    // raises PublishStepRefused when it cannot be done as asked, so the run
    // stops before the click (publishing something other than what the user
    // chose is worse than not publishing). Tables: COVER_* and SCHEDULE_*.
    //
    // Hands the task's cover image, under its own name, to each cover input
    // the platform's cover editor shows (one per aspect ratio), confirms the
    // editor and logs cover_set with the file name.
    virtual void _set_cover(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                            Evidence& evidence, const std::filesystem::path& screenshot_dir);
    // Chooses scheduled publishing, writes the task's time into the page's
    // control in the page's own time zone, reads back what the page holds and
    // refuses when it differs (some pages silently move a time).
    virtual void _set_schedule(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                               Evidence& evidence, const std::filesystem::path& screenshot_dir);
    // Writes `text` into a schedule field by SCHEDULE_FILL_METHOD: "type"
    // (select all, then type: the field is never empty in between), "fill",
    // or "native_setter" (the input's own value setter plus input and change
    // events, for read-only inputs of script frameworks).
    virtual void _write_schedule_field(const Locator& field, const std::string& text);
    // The first visible match of any selector of `table`, or nothing.
    std::optional<Locator> _first_visible(Page& page, const std::string& table, int timeout_ms);
    // Hands the image to every input of COVER_INPUT_SELECTORS the editor
    // shows (one per aspect ratio); the selectors that took it, in order.
    Json _hand_cover_to_inputs(Page& page, const std::filesystem::path& image);
    // Runs the cover and schedule steps a task asks for, setting `step` to
    // the name of each; nothing for a task with neither.
    void _apply_cover_and_schedule(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                                   Evidence& evidence, const std::filesystem::path& screenshot_dir, std::string& step);

    // The page being driven; set when the browser is launched.
    Page* _last_page = nullptr;

private:
    mutable std::optional<AdapterTables> tables_;
    // What this run's events recorded; `run_started` resets them.
    bool publish_clicked_ = false;
    std::string url_before_publish_;
    std::string text_before_publish_;
    std::optional<Locator> publish_control_;
    bool video_selection_failed_ = false;
    bool login_lost_ = false;
    bool verification_asked_ = false;
    std::ostream* console_;
    ManualPromptInput* prompt_input_ = nullptr;
    StandardPromptInput standard_input_;
};

}  // namespace qc
