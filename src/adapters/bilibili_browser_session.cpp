// Browser launch and profile repair, run folders, login tests, the login wait,
// the login-only check and the run's evidence (screenshots, step log).

#include <algorithm>
#include <array>

#include "adapters/adapter_text.h"
#include "adapters/account_identity.h"
#include "adapters/account_profile.h"
#include "adapters/bilibili_browser.h"
#include "adapters/browser_closer.h"
#include "adapters/run_environment.h"
#include "adapters/step_log.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "core/json_lines.h"
#include "core/local_config.h"
#include "core/local_paths.h"
#include "core/text.h"
#include "pagedriver/errors.h"
#include "pagedriver/launch_options.h"
#include "pagedriver/version.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Judges by the wording of the error, in any letter case, whether removing the saved-password
// files may let the browser start. A message with "Too New" in it counts; a missing executable
// does not.
bool is_repairable_launch_error(const std::string& error_text) {
    std::string lower = ascii_lower(error_text);
    return lower.find("password store") != std::string::npos || lower.find("too new") != std::string::npos;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- launching ----

std::unique_ptr<pagedriver::BrowserContext> BilibiliBrowserAdapter::_launch_persistent_context(
    const fs::path& profile_dir) {
    using pagedriver::Channel;
    // Channels are tried in this order and the first that starts wins. A channel gets a second
    // attempt just when its first failure is repairable, so at most six launches happen. Each
    // failure overwrites last_error, and the exception at the end quotes the latest one.
    const std::array<Channel, 3> channels = {Channel::Chrome, Channel::Msedge, Channel::Chromium};
    std::string last_error = "none";
    for (Channel channel : channels) {
        if (!pagedriver::resolve_executable(channel)) {
            last_error = "LaunchError: no " + pagedriver::channel_name(channel) +
                         " executable in the standard install locations";
            continue;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Stands outside the try block, so a cancellation leaves the function at once instead
            // of being taken for a failed launch and sending the loop on to the next channel.
            _check_cancelled();
            try {
                pagedriver::LaunchOptions options;
                options.user_data_dir = profile_dir;
                options.channel = channel;
                options.accept_downloads = true;
                options.viewport = pagedriver::Viewport{1920, 1080};
                options.args = {"--start-maximized", "--window-size=1920,1080"};
                return pagedriver::BrowserContext::launch(options);
            } catch (const std::exception& e) {
                last_error = describe_error(e);
                if (attempt == 0 && is_repairable_launch_error(e.what())) {
                    // The retry follows whether or not the repair removed a file. By then attempt
                    // is 1, so a second failure reaches the break and the next channel gets its
                    // turn, even if the error is repairable again.
                    _repair_profile_on_crash(profile_dir, e.what());
                    continue;
                }
                break;
            }
        }
    }
    throw pagedriver::LaunchError(
        "Could not launch any browser (tried: chrome, msedge, chromium). Install Google Chrome or Microsoft Edge, "
        "or set PUBLISHER_BROWSER_PATH to a Chromium executable, then run again. Last error: " +
        last_error);
}

// Deletes the browser's saved-password databases from the Default profile, which a browser may
// refuse to open after a newer one has written them. Passwords saved there are lost. Cookies are
// stored in other files that stay untouched, so an existing platform login can survive the repair.
void BilibiliBrowserAdapter::_repair_profile_on_crash(const fs::path& profile_dir, const std::string& error_text) {
    if (!is_repairable_launch_error(error_text)) return;
    const fs::path default_dir = profile_dir / "Default";
    std::error_code ec;
    if (!fs::is_directory(default_dir, ec)) return;
    std::vector<std::string> removed;
    for (const char* name : {"Login Data", "Login Data-journal", "Login Data For Account",
                             "Login Data For Account-journal"}) {
        // Removing a missing file returns false without an error, so the list holds just the files
        // that were there and are now gone. A file that cannot be deleted is passed over and the
        // others are still tried.
        std::error_code remove_ec;
        if (fs::remove(default_dir / name, remove_ec) && !remove_ec) removed.push_back(name);
    }
    if (removed.empty()) return;
    std::string names;
    for (size_t i = 0; i < removed.size(); ++i) names += (i ? ", " : "") + removed[i];
    _say("[profile-repair] Cleaned incompatible Login Data files: " + names);
}

// ---- addresses and folders ----

std::string BilibiliBrowserAdapter::_upload_url() {
    // An address from the local config wins over the built-in table, and UPLOAD_URL() is the last
    // resort. An entry that is present but empty counts as absent, so a blank setting falls
    // through to the default instead of opening an empty address.
    LocalConfig config = load_config();
    const auto& defaults = DEFAULT_PLATFORM_UPLOAD_URLS();
    const auto& urls = config.platform_upload_urls ? *config.platform_upload_urls : defaults;
    if (auto it = urls.find(platform()); it != urls.end() && !it->second.empty()) return it->second;
    if (auto it = defaults.find(platform()); it != defaults.end() && !it->second.empty()) return it->second;
    return UPLOAD_URL();
}

// Fills BrowserDirs by position: profile folder, screenshot folder, log file. A video inside a
// workspace takes them from that workspace, where tasks of one platform share a screenshot folder.
// A loose video takes them from the user's local paths, with a screenshot folder for each task.
BrowserDirs BilibiliBrowserAdapter::_browser_dirs(const PublishTask& task) {
    const std::string platform_key = to_text(platform());
    const std::string log_name = _safe_task_id(task.task_id) + ".jsonl";
    if (auto workspace = _workspace_root_from_video(task.video_path)) {
        fs::path platform_dir = *workspace / "platforms" / platform_key;
        return {account_profile_dir(*workspace, platform_key, task.account), platform_dir / "screenshots",
                platform_dir / "logs" / path_from_text(log_name)};
    }
    LocalPaths paths = get_local_paths();
    return {loose_video_profile_dir(paths.browser_profile, platform_key, task.account),
            paths.evidence / platform_key / path_from_text(task.task_id),
            paths.logs / path_from_text(log_name)};
}

std::optional<fs::path> BilibiliBrowserAdapter::_workspace_root_from_video(const std::string& video_path) {
    return workspace_root_from_video(video_path);
}

// ---- login tests ----

std::vector<std::string> BilibiliBrowserAdapter::_login_cookie_domains() {
    return tables().strings("LOGIN_COOKIE_DOMAINS");
}

std::set<std::string> BilibiliBrowserAdapter::_login_required_cookies() {
    const auto& names = tables().strings("LOGIN_REQUIRED_COOKIES");
    return {names.begin(), names.end()};
}

std::vector<std::string> BilibiliBrowserAdapter::_login_cookie_names(BrowserContext& context) {
    // The set sorts the names and drops repeats, as the same cookie can apply to several
    // addresses. An address whose cookies cannot be read is skipped and the rest still count.
    // Values are left out, which keeps session secrets out of the step log that records this list.
    std::set<std::string> names;
    for (const auto& address : _login_cookie_domains()) {
        try {
            for (const auto& cookie : context.cookies(address))
                if (!cookie.name.empty()) names.insert(cookie.name);
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    return {names.begin(), names.end()};
}

bool BilibiliBrowserAdapter::_looks_logged_in(BrowserContext& context) {
    // One match is enough, despite the word "required": with A and B in the table, a browser
    // holding just B passes. The values are not looked at, so a session the platform has already
    // ended can pass too. That is why the callers also test the page for signs of a login.
    const auto required = _login_required_cookies();
    const auto names = _login_cookie_names(context);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return required.count(name) > 0; });
}

// There is no storage test at this level. The false result leaves the verdict in ensure_login_only
// to the cookies and the page.
bool BilibiliBrowserAdapter::_check_login_via_localStorage(Page&) { return false; }

// Looks for the fragments in the address without its query, so a return address such as
// "?from=/login" does not count. A host name can match as well, because the second slash of
// "//passport." completes "/passport". Letter case is ignored.
bool BilibiliBrowserAdapter::_is_login_address(const std::string& url) const {
    const std::string lower = ascii_lower(without_query(url));
    for (const char* fragment : {"/login", "/passport", "/signin", "/auth/login", "login.html"})
        if (contains(lower, fragment)) return true;
    return false;
}

// For each selector the first matching element is tested. A selector that fails counts as not
// visible and the next one is tried, unless the failure came from a cancellation, which
// _check_cancelled passes on.
bool BilibiliBrowserAdapter::_shows_login_panel(Page& page) {
    for (const auto& selector : tables().strings("LOGIN_PANEL_SELECTORS")) {
        try {
            if (page.locator(selector).first().is_visible()) return true;
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    return false;
}

// A loose test: the markers may stand anywhere in the page text, even in a help line, and must
// match in letter case. It therefore backs just the first verdict in ensure_login_only and not the
// polling. Text that cannot be read counts as no invitation.
bool BilibiliBrowserAdapter::_shows_login_invitation(Page& page) {
    std::string body;
    try {
        body = page.locator("body").first().inner_text_with_shadow_roots(3000);
    } catch (const std::exception&) {
        _check_cancelled();
        return false;
    }
    for (const char* marker : {"立即登录", "立即入驻", "请先登录", "Log in", "Sign in"})
        if (contains(body, marker)) return true;
    return false;
}

// Combines the address and the visible panel. The upload address is spared the address test but
// not the panel test, since a platform can show its login form there without changing the address.
// A page that cannot be read counts as no login page, while a cancellation is passed on.
bool BilibiliBrowserAdapter::_is_login_redirect_page(Page& page) {
    try {
        const std::string current = page.url();
        // The upload address itself is no login page, whatever its query says.
        const bool upload_page = ascii_lower(without_query(current)) == ascii_lower(without_query(_upload_url()));
        if (!upload_page && _is_login_address(current)) return true;
        return _shows_login_panel(page);
    } catch (const CancelledError&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- opening the page and the login wait ----

void BilibiliBrowserAdapter::_open_upload_page(Page& page, const std::string& upload_url,
                                               const fs::path& screenshot_dir, const fs::path& log_path,
                                               const PublishTask& task, Evidence& evidence,
                                               const std::string& suffix) {
    // Logged before the navigation, so a load that throws leaves this event in the log with no
    // success event after it.
    _step_log(log_path, task, "goto_upload_started", "ok", "", {{"url", upload_url}});
    page.goto_url(upload_url, 60000);
    // Gives scripts on the page time to render or redirect before the title and the screenshot are
    // taken.
    _pause(page, 3000);
    auto title = _safe_page_title(&page);
    _step_log(log_path, task, "goto_upload_success", "ok", "",
              {{"url", upload_url}, {"title", title ? Json(*title) : Json(nullptr)}});
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, suffix, &log_path, &task));
}

// Returns true at once when a login cookie exists and the page is no login page. Otherwise the
// user logs in by hand in the open window, while the code polls cookies and page without
// reloading, because a reload would replace a QR code that is being scanned.
bool BilibiliBrowserAdapter::_ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                                               const fs::path& screenshot_dir, const fs::path& log_path,
                                               const PublishTask& task, Evidence& evidence) {
    bool logged_in = _looks_logged_in(context);
    bool redirected = _is_login_redirect_page(page);
    if (logged_in && redirected) logged_in = false;  // a login page beats cookies
    _step_log(log_path, task, "login_check", "ok", "",
              {{"logged_in", logged_in}, {"page_redirected", redirected}, {"cookie_names", _login_cookie_names(context)}});
    if (logged_in) {
        _step_log(log_path, task, "login_confirmed");
        return true;
    }

    const std::string name = _platform_name();
    _step_log(log_path, task, "login_required", "waiting_user");
    _say("");
    _say(name + " login is required.");
    _say("A browser window has been opened by the program.");
    _say("Please finish " + name + " login in that browser window, including QR code, SMS, CAPTCHA, or risk checks if any.");
    _say("Auto-detecting login status every 3 seconds (max 180s)...");
    _say("The page will NOT refresh during login - scan the QR code at your own pace.");

    // The callback runs once per poll with the seconds waited so far. A returned text means that
    // the login was seen; nullopt means not yet.
    const std::optional<int> detected_after = _wait_for_login(page, [&](int waited) -> std::optional<std::string> {
        // A login page beats cookies here too: a dead session keeps them.
        bool now_logged_in = _looks_logged_in(context) && !_is_login_redirect_page(page);
        _step_log(log_path, task, "login_poll", "ok", "",
                  {{"waited_s", waited}, {"logged_in", now_logged_in}, {"cookie_names", _login_cookie_names(context)}});
        if (now_logged_in) return "Login detected after " + std::to_string(waited) + "s!";
        // A second sign of login that needs no known cookie: the page is back on the upload
        // address and shows no login panel. Here the full address must appear, including its query
        // if it has one. An unreadable page just means another poll.
        try {
            const std::string now = page.url();
            if (contains(now, upload_url) && !_is_login_address(now) && !_shows_login_panel(page))
                return "Login detected (page redirected to upload URL) after " + std::to_string(waited) + "s!";
        } catch (const std::exception&) {
            _check_cancelled();
        }
        return std::nullopt;
    });
    return _end_login_wait(page, upload_url, detected_after,
                           "Login not detected within " + std::to_string(LOGIN_WAIT_S) + "s. Please try again.",
                           screenshot_dir, log_path, task, evidence);
}

// Shared end of the wait. It tests whether detected_after holds a value, not the value itself, so
// a login found after 0 seconds is still a success.
bool BilibiliBrowserAdapter::_end_login_wait(Page& page, const std::string& upload_url,
                                             std::optional<int> detected_after, const std::string& timeout_line,
                                             const fs::path& screenshot_dir, const fs::path& log_path,
                                             const PublishTask& task, Evidence& evidence) {
    if (detected_after) {
        // Loads the upload page afresh, as the login may have left the browser elsewhere. A failed
        // load does not undo the detected login; a cancellation still ends the run.
        try {
            page.goto_url(upload_url, 60000);
            _pause(page, 3000);
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    // Taken for both outcomes, so a timeout also leaves a picture of what the user last saw.
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "after-login", &log_path, &task));
    if (detected_after) {
        _step_log(log_path, task, "login_confirmed", "ok", "", {{"waited_s", *detected_after}});
    } else {
        _step_log(log_path, task, "login_timeout", "failed", "", {{"waited_s", LOGIN_WAIT_S}});
        _say(timeout_line);
    }
    return detected_after.has_value();
}

// ---- login without publishing ----

Json BilibiliBrowserAdapter::ensure_login_only(const fs::path& workspace_root, const std::string& account) {
    // Reports in a JSON record whose status is "ok", "login_required" when the wait ran out, or
    // "failed" with an error text. The tables are loaded first because the login tests below read
    // their cookie domains and selectors from them.
    load_tables();
    const std::string key = to_text(platform());
    const fs::path profile_dir = account_profile_dir(workspace_root, key, account);
    std::error_code ec;
    fs::create_directories(profile_dir, ec);
    // A folder that already exists is no error for create_directories, so repeated checks of one
    // account pass here.
    if (ec)
        throw FileSystemError("cannot create the profile folder " + path_text(profile_dir) + " (" + ec.message() +
                              "); check that the workspace is writable");
    const std::string upload_url = _upload_url();
    Json record = {{"platform", key}, {"upload_url", upload_url}, {"profile_dir", path_text(profile_dir)}};
    if (!account.empty()) record["account"] = account;
    // Declared before the browser and so destroyed after it: the profile stays reserved until the
    // browser using it has been closed. Releasing it earlier would let another run open the same
    // folder while this browser still writes to it.
    std::optional<FileLock> profile_hold;
    try {
        // A busy profile becomes a failed record for the caller. Other errors from the reservation
        // are thrown on, as they lie outside the large try block below.
        profile_hold = reserve_profile(profile_dir, key, account);
    } catch (const BusyError& busy) {
        record["status"] = "failed";
        record["error"] = describe_error(busy);
        return record;
    }

    std::shared_ptr<BrowserContext> context;
    // Refers to context and _last_page instead of copying them, so it can be set up while context
    // is still empty. It then closes whatever browser is put there, on each return and exception
    // below. It must stay declared after context, which it uses in its destructor.
    BrowserCloser closer(context, _last_page);
    std::unique_ptr<CancellationCallback> close_on_cancel;
    try {
        context = _launch_persistent_context(profile_dir);
        // The callback holds a weak pointer so that it does not keep the browser alive. On
        // cancellation it closes the browser, which makes a page call in progress fail instead of
        // running to its timeout. Once BrowserCloser has let go of the context, lock() yields null
        // and nothing happens.
        std::weak_ptr<BrowserContext> launched = context;
        close_on_cancel = std::make_unique<CancellationCallback>(cancellation(), [launched] {
            if (auto alive = launched.lock()) alive->close();
        });
        // A persistent profile can start with a page already open. Using that page avoids an extra
        // blank tab.
        auto open_pages = context->pages();
        Page& page = open_pages.empty() ? context->new_page() : *open_pages.front();
        _last_page = &page;

        // Has its own handler so that a page that will not load is reported as such, apart from
        // the launch errors caught at the end.
        try {
            page.goto_url(upload_url, 60000);
            _pause(page, 3000);
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception& e) {
            _check_cancelled();  // a browser closed by cancelling is a cancellation, not a page that failed
            record["status"] = "failed";
            record["error"] = std::string("无法打开上传页面: ") + e.what();
            return record;
        }

        // Names the source of the login for the messages. Cookies take precedence: "localStorage"
        // is returned just for a storage login without cookies, and "cookie" in the other three
        // cases, including when neither was found.
        auto login_method = [&](bool cookie_ok, bool storage_ok) -> std::string {
            return (storage_ok && !cookie_ok) ? "localStorage" : "cookie";
        };
        bool cookie_ok = _looks_logged_in(*context);
        bool storage_ok = _check_login_via_localStorage(page);
        // Nothing is done yet, so the page's loose invitations to log in may
        // back the verdict here too.
        bool redirected = _is_login_redirect_page(page) || _shows_login_invitation(page);
        if ((cookie_ok || storage_ok) && !redirected) {
            // Some centres load their page on dead cookies and send the
            // visitor to the login page a few seconds later.
            _pause(page, 5000);
            // Tests address and panel alone this time. The invitation was already ruled out, or
            // this branch would not have been entered.
            redirected = _is_login_redirect_page(page);
        }
        if ((cookie_ok || storage_ok) && !redirected) {
            std::string method = login_method(cookie_ok, storage_ok);
            record["status"] = "ok";
            record["message"] = "已登录，" + method + "有效";
            _say("  [" + key + "] 已登录 ✓ (" + method + ")");
            _note_account_user(page, profile_dir, record);
            return record;
        }
        if (redirected) _say("  [" + key + "] 检测到页面重定向到登录页（cookie可能已过期）");
        _say("  [" + key + "] 未登录，请扫码...");
        _say("  [" + key + "] 浏览器已打开，自动检测登录状态（最多3分钟）...");

        const int max_wait = 180;
        // Without the query, a page that comes back with other parameters still matches: an upload
        // address ending in "/upload?from=menu" is recognised when the browser lands on
        // "/upload?tab=1".
        const std::string upload_base = without_query(upload_url);
        int waited = 0;
        bool success = false;
        // Up to 60 rounds of 3 seconds. waited adds up the pauses and not the time the checks
        // take, so the real wait can be longer than 180 seconds.
        while (waited < max_wait) {
            _pause(page, 3000);
            waited += 3;
            cookie_ok = _looks_logged_in(*context);
            storage_ok = _check_login_via_localStorage(page);
            // Cookies on a login page are a session the platform refused.
            if ((cookie_ok || storage_ok) && !_is_login_redirect_page(page)) {
                _say("  [" + key + "] 登录成功! (" + std::to_string(waited) + "s, " + login_method(cookie_ok, storage_ok) +
                     ")");
                success = true;
                break;
            }
            // Accepts a return to the upload page as login even when no known cookie was found,
            // provided that neither the address nor a visible panel asks for a login.
            try {
                const std::string now = page.url();
                if (contains(now, upload_base) && !_is_login_address(now) && !_shows_login_panel(page)) {
                    _say("  [" + key + "] 登录成功! 检测到页面跳转 (" + std::to_string(waited) + "s)");
                    success = true;
                    break;
                }
            } catch (const std::exception&) {
                _check_cancelled();
            }
            // waited grows in steps of 3, so it meets a multiple of 15 in every fifth round: at
            // 15, 30 and so on up to 180.
            if (waited % 15 == 0)
                _say("  [" + key + "] 等待扫码中... (" + std::to_string(waited) + "/" + std::to_string(max_wait) + "s)");
        }
        if (success) {
            record["status"] = "ok";
            record["message"] = "扫码登录成功 (" + std::to_string(waited) + "s)";
            // The record already says "ok", and a failed reload leaves it so. The reload comes
            // before _note_account_user, which is handed the page and should find it on the upload
            // address.
            try {
                page.goto_url(upload_url, 30000);
                _pause(page, 2000);
            } catch (const std::exception&) {
                _check_cancelled();
            }
            _note_account_user(page, profile_dir, record);
        } else {
            record["status"] = "login_required";
            record["message"] = "等待超时 (" + std::to_string(max_wait) + "s)，未检测到登录";
            _say("  [" + key + "] 登录超时 ✗");
        }
    } catch (const std::exception& e) {
        // An error can arrive after a success message was stored, for instance from the steps that
        // follow a detected login. The message is erased so that a failed record does not also
        // claim a login.
        record.erase("message");
        record["status"] = "failed";
        record["error"] = describe_error(e);
    }
    return record;
}

// ---- evidence ----

std::string BilibiliBrowserAdapter::_screenshot(Page& page, const fs::path& screenshot_dir, const std::string& task_id,
                                                const std::string& suffix, const fs::path* log_path,
                                                const PublishTask* task) {
    const fs::path path = screenshot_path(screenshot_dir, task_id, suffix);
    // The event is written after the picture, so a logged path belongs to a screenshot call that
    // did not throw. Without both a log path and a task the picture is taken but not logged.
    page.screenshot(path);
    if (log_path && task)
        _step_log(*log_path, *task, "screenshot_saved", "ok", "", {{"suffix", suffix}, {"path", path_text(path)}});
    return path_text(path);
}

void BilibiliBrowserAdapter::_step_log(const fs::path& log_path, const PublishTask& task, const std::string& event,
                                       const std::string& status, const std::string& message, const Json& data) {
    // Every path that clicks, fails to hand over the video or loses the login
    // writes its event here, also in subclasses, so the flags follow the log.
    if (event == "run_started") {
        // Flags and saved page state outlive a run because they belong to the adapter.
        // "run_started" must therefore be the first event of a run; a later one would wipe out a
        // click that has already been recorded.
        publish_clicked_ = false;
        url_before_publish_.clear();
        text_before_publish_.clear();
        publish_control_.reset();
        video_selection_failed_ = false;
        login_lost_ = false;
        verification_asked_ = false;
    } else if (event == "final_publish_clicked") {
        publish_clicked_ = true;
    } else if (event == "video_upload_failed") {
        video_selection_failed_ = true;
    } else if (event == "verify_login_lost") {
        login_lost_ = true;
    } else if (event == "verify_needs_verification") {
        verification_asked_ = true;
    }
    // Comes after the flags, so a click is remembered even if writing the log throws. The observer
    // is told last and gets the event name without message or data.
    append_jsonl(log_path, step_record(task.task_id, to_text(task.platform), event, status, message, data));
    if (observer()) observer()->step(event);
}

bool BilibiliBrowserAdapter::_publish_was_clicked() const { return publish_clicked_; }

bool BilibiliBrowserAdapter::_video_selection_failed() const { return video_selection_failed_; }

bool BilibiliBrowserAdapter::_login_lost_during_verification() const { return login_lost_; }

bool BilibiliBrowserAdapter::_verification_asked_during_verification() const { return verification_asked_; }

std::string BilibiliBrowserAdapter::_safe_task_id(const std::string& task_id) { return safe_task_id(task_id); }

// For reports that must not fail because of the page: a null page and a page that throws, such as
// one already closed, both give nullopt.
std::optional<std::string> BilibiliBrowserAdapter::_safe_page_url(Page* page) {
    if (!page) return std::nullopt;
    try {
        return page->url();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> BilibiliBrowserAdapter::_safe_page_title(Page* page) {
    if (!page) return std::nullopt;
    try {
        return page->title();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool BilibiliBrowserAdapter::_auto_publish_enabled() { return environment_switch_on(AUTO_PUBLISH_ENV()); }

std::optional<std::string> BilibiliBrowserAdapter::_pagedriver_version() {
    // An empty version text becomes nullopt, so callers have one way to see that it is unknown.
    std::string version = pagedriver::version();
    if (version.empty()) return std::nullopt;
    return version;
}

}  // namespace qc
