// The read-only page check: opens the page a run opens and reports, for every
// selector table, what each selector finds there now, without filling,
// clicking or uploading anything.

#include <algorithm>

#include "adapters/bilibili_browser.h"
#include "adapters/browser_closer.h"
#include "adapters/run_environment.h"
#include "adapters/run_paths.h"
#include "core/asset_path.h"
#include "core/cancellation.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/text.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// True for a name that ends in _SELECTORS with at least one character before it. TITLE_SELECTORS
// has 15 characters and the suffix 10, so the comparison starts at 5. The size test comes first
// because the subtraction would wrap around for a shorter name.
bool is_selector_table(const std::string& name) {
    const std::string end = "_SELECTORS";
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The same address, ignoring the query and the letter case.
bool same_page(const std::string& current, const std::string& wanted) {
    // Without a '?' find returns npos and substr keeps the whole address. A trailing slash before
    // the query still makes two addresses differ.
    auto base = [](const std::string& url) { return ascii_lower(url.substr(0, url.find('?'))); };
    return base(current) == base(wanted);
}

// How long a page may take to render its form, and the pause between looks.
constexpr int RENDER_WAIT_MS = 10000;
constexpr int RENDER_WAIT_PAUSE_MS = 500;
// The deadline is not consulted before this many looks, so a slow survey cannot use up the whole
// wait on its first pass.
constexpr int RENDER_WAIT_MIN_LOOKS = 4;
// How long the form behind a handed-over video may take (the upload runs
// first on some platforms).
constexpr int UPLOAD_WAIT_MS = 120000;

const char* const DRAFT_NOTE =
    "检查时把视频交给了上传页面，没有填写和发布任何内容；平台可能已把它保存为草稿，请到创作中心的草稿箱查看并删除。";

}  // namespace

// The tables whose match tells that the form is there. check_page waits for them and later calls a
// run broken when one finds nothing. load_tables must have run first.
std::vector<std::string> BilibiliBrowserAdapter::page_check_required_tables() const {
    std::vector<std::string> required;
    // A table that is absent or empty is left out: it could not match, so it would hold the wait
    // to its deadline and then count as broken.
    for (const char* name : {"VIDEO_INPUT_SELECTORS", "TITLE_SELECTORS", "PUBLISH_BUTTON_SELECTORS"})
        if (tables().has(name) && !tables().strings(name).empty()) required.push_back(name);
    return required;
}

std::string BilibiliBrowserAdapter::_page_check_url() { return _upload_url(); }

// Does nothing here. check_page calls it once, after the first load has settled and before the
// first look for the form.
void BilibiliBrowserAdapter::_reach_form_for_check(Page&) {}

// Tries the selectors in table order and goes on after a match, so the report covers the later
// ones too. With counts 0, 2 and 1 the second selector is the chosen one; with no match chosen
// stays null, which is what the callers test for.
Json BilibiliBrowserAdapter::_survey_selector_table(Page& page, const std::string& name) {
    Json selectors = Json::array();
    Json chosen = nullptr;
    for (const auto& selector : tables().strings(name)) {
        Json entry = {{"selector", selector}, {"count", 0}, {"visible", false}};
        try {
            auto matches = page.locator(selector);
            const int count = matches.count();
            entry["count"] = count;
            entry["visible"] = count > 0 && matches.first().is_visible();
            // A hidden match is enough, since file inputs are often invisible. The line stands
            // after the visibility read, so a selector that throws there keeps its count but is
            // not chosen.
            if (count > 0 && chosen.is_null()) chosen = selector;
        } catch (const std::exception& e) {
            // The cancel check goes first, so that a stop request is not written down as a faulty
            // selector.
            _check_cancelled();
            entry["error"] = describe_error(e);
        }
        selectors.push_back(std::move(entry));
    }
    return {{"name", name},
            {"source", tables().is_overridden(name) ? "workspace" : "built-in"},
            {"selectors", std::move(selectors)},
            {"chosen", chosen}};
}

// Fills one record stage by stage: opening the page, login, the optional video, the table survey,
// the screenshot and last the status. A failure once the browser stage has begun comes back as
// status "failed" beside whatever was collected by then; a profile folder that cannot be created
// throws to the caller instead.
Json BilibiliBrowserAdapter::check_page(const fs::path& workspace_root, const fs::path& screenshot_file,
                                        const fs::path& video) {
    // Has to precede the record below, which already reads the overridden and the required tables.
    load_tables();
    const std::string key = to_text(platform());
    const fs::path profile_dir = workspace_profile_dir(workspace_root, key);
    Json record = {{"platform", key},
                   {"profile_dir", path_text(profile_dir)},
                   {"workspace_tables", tables().overridden()},
                   {"required_tables", page_check_required_tables()}};
    // Tested before the profile folder is made, so a machine that cannot run a browser gets its
    // answer without a new folder.
    if (!browser_adapters_can_run()) {
        record["status"] = "failed";
        record["error"] = no_browser_message(_platform_name(), "check the page again");
        return record;
    }
    std::error_code ec;
    // A folder that already exists sets no error here.
    fs::create_directories(profile_dir, ec);
    if (ec)
        throw FileSystemError("cannot create the profile folder " + path_text(profile_dir) + " (" + ec.message() +
                              "); check that the workspace is writable");
    const std::string address = _page_check_url();
    record["upload_url"] = address;

    std::shared_ptr<BrowserContext> context;
    BrowserCloser closer(context, _last_page);
    // Declared after the closer and the context, so it is destroyed first: the cancel callback is
    // gone before those two are torn down.
    std::unique_ptr<CancellationCallback> close_on_cancel;
    try {
        _check_cancelled();
        context = _launch_persistent_context(profile_dir);
        // The callback holds a weak reference, so it does not keep the browser alive, and a stop
        // that arrives after the context has gone finds nothing to close.
        std::weak_ptr<BrowserContext> launched = context;
        close_on_cancel = std::make_unique<CancellationCallback>(cancellation(), [launched] {
            if (auto alive = launched.lock()) alive->close();
        });
        auto open_pages = context->pages();
        Page& page = open_pages.empty() ? context->new_page() : *open_pages.front();
        _last_page = &page;

        // Wait for the page: a single-page site may still be rendering its
        // form, and some platforms send a fresh tab to their home page first
        // and show the upload page on the next visit. A login page ends the
        // wait; the form will not come.
        const auto required = page_check_required_tables();
        // One match in every required table is enough, visible or not. With no required table
        // all_of is true at once and the wait ends at the first look.
        auto required_found = [&] {
            return std::all_of(required.begin(), required.end(), [&](const std::string& name) {
                return !_survey_selector_table(page, name)["chosen"].is_null();
            });
        };
        try {
            page.goto_url(address, 60000);
            _pause(page, 3000);
            _reach_form_for_check(page);
            // Set after the load and the pause, so the time to open the page is not taken from the
            // time to render the form.
            long long deadline = monotonic_ms() + _selector_timeout_ms(RENDER_WAIT_MS);
            bool revisited = false;
            // At least a few looks, however slow each look is.
            for (int look = 1; !required_found() && !_is_login_redirect_page(page); ++look) {
                // One second visit at most. It gets a fresh deadline, and look = 0 becomes 1
                // through the loop's own increment, so the minimum number of looks starts over as
                // well.
                if (!revisited && !same_page(_safe_page_url(&page).value_or(""), address)) {
                    revisited = true;
                    page.goto_url(address, 60000);
                    _pause(page, 3000);
                    deadline = monotonic_ms() + _selector_timeout_ms(RENDER_WAIT_MS);
                    look = 0;
                    continue;
                }
                // With a 10 s budget and looks of 4 s each, the deadline has passed by the third
                // look, yet the loop ends at the fourth.
                if (look >= RENDER_WAIT_MIN_LOOKS && monotonic_ms() >= deadline) break;
                _pause(page, RENDER_WAIT_PAUSE_MS);
            }
            record["revisited"] = revisited;
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception& e) {
            _check_cancelled();
            record["status"] = "failed";
            record["error"] = std::string("无法打开上传页面: ") + e.what();
            return record;
        }

        const bool cookie_ok = _looks_logged_in(*context);
        const bool storage_ok = _check_login_via_localStorage(page);
        const bool redirected = _is_login_redirect_page(page);
        // A cookie or a storage entry can outlive the session, so a redirect to the login page
        // overrules both.
        const bool logged_in = (cookie_ok || storage_ok) && !redirected;
        record["login"] = {{"logged_in", logged_in},
                           {"cookie_ok", cookie_ok},
                           {"local_storage_ok", storage_ok},
                           {"page_redirected", redirected},
                           {"cookie_names", _login_cookie_names(*context)}};

        if (!video.empty()) {
            // The first video input that is there takes the file; nothing
            // else on the page is touched.
            auto hand_over_video = [&] {
                for (const auto& selector : VIDEO_INPUT_SELECTORS()) {
                    try {
                        Locator input = page.locator(selector).first();
                        // An absent input is skipped at once rather than waited for until the
                        // timeout below.
                        if (input.count() == 0) continue;
                        input.set_input_files(video, _selector_timeout_ms(10000));
                        record["video_input"] = selector;
                        return true;
                    } catch (const std::exception&) {
                        _check_cancelled();
                    }
                }
                return false;
            };
            record["video"] = path_text(video);
            record["draft_note"] = DRAFT_NOTE;
            // The && keeps the video from being handed over while logged out; the record then says
            // false and the upload wait is skipped.
            record["video_handed_over"] = logged_in && hand_over_video();
            if (record["video_handed_over"].get<bool>()) {
                // Running out of time is no error here: the survey below shows which tables are
                // still without a match.
                const long long deadline = monotonic_ms() + _selector_timeout_ms(UPLOAD_WAIT_MS);
                while (!required_found() && monotonic_ms() < deadline) _pause(page, RENDER_WAIT_PAUSE_MS);
            }
        }

        Json surveyed = Json::array();
        Json broken = Json::array();
        for (const auto& name : tables().names()) {
            if (!is_selector_table(name) || tables().kind(name) != AdapterTables::Kind::Strings) continue;
            Json table = _survey_selector_table(page, name);
            // The input that took the video is proven, also where the form
            // behind the upload has replaced it.
            if (name == "VIDEO_INPUT_SELECTORS" && table["chosen"].is_null() && record.contains("video_input")) {
                table["chosen"] = record["video_input"];
                table["took_the_video"] = true;
            }
            const bool is_required = std::find(required.begin(), required.end(), name) != required.end();
            table["required"] = is_required;
            // Runs after the correction for the video input, so a table that took the video is not
            // counted as broken. Optional tables without a match are reported but do not affect
            // the status.
            if (is_required && table["chosen"].is_null()) broken.push_back(name);
            surveyed.push_back(std::move(table));
        }
        record["tables"] = std::move(surveyed);
        // Copied, not moved like the survey, because the final status still reads it.
        record["broken_tables"] = broken;
        auto url = _safe_page_url(&page);
        auto title = _safe_page_title(&page);
        record["url"] = url ? Json(*url) : Json(nullptr);
        record["title"] = title ? Json(*title) : Json(nullptr);

        try {
            fs::create_directories(screenshot_file.parent_path());
            page.screenshot(screenshot_file);
            record["screenshot"] = path_text(screenshot_file);
        } catch (const std::exception& e) {
            // A failed screenshot is noted in the record and leaves the status to the login and
            // the tables.
            _check_cancelled();
            record["screenshot"] = nullptr;
            record["screenshot_error"] = describe_error(e);
        }

        // Login is judged before the tables: without a login the form may be missing for that
        // reason alone, so broken tables would mislead.
        if (!logged_in)
            record["status"] = "login_required";
        else
            record["status"] = broken.empty() ? "ok" : "broken";
    } catch (const std::exception& e) {
        record["status"] = "failed";
        // A stop closes the browser, and the call in progress may then fail with an ordinary
        // browser error. That error is replaced by the cancellation, the real cause.
        const bool cancelled = cancellation() && cancellation()->is_cancelled();
        if (cancelled && !dynamic_cast<const CancelledError*>(&e))
            record["error"] = describe_error(CancelledError("the page check was stopped on request and its browser "
                                                            "was closed"));
        else
            record["error"] = describe_error(e);
    }
    return record;
}

}  // namespace qc
