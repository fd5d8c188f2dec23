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
    virtual Json ensure_login_only(const std::filesystem::path& workspace_root);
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

    // ---- the page check ----
    // The address check_page opens: the upload address.
    virtual std::string _page_check_url();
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
    std::ostream* console_;
    ManualPromptInput* prompt_input_ = nullptr;
    StandardPromptInput standard_input_;
};

}  // namespace qc
