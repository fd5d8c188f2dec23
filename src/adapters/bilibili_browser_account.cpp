// Which user a browser run is logged in as: reading the display name the
// creator centre shows, and holding a run to the user stored for its account.

#include "adapters/account_identity.h"
#include "adapters/bilibili_browser.h"
#include "core/account_name.h"
#include "core/errors.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// How long the header may take to show the user once the page is there.
constexpr int ACCOUNT_NAME_WAIT_MS = 5000;
// Nominal, like the limit above: looks happen at 0, 500, ... 5000, so eleven rounds with ten
// pauses between them.
constexpr int ACCOUNT_NAME_POLL_MS = 500;

}  // namespace

std::optional<std::string> BilibiliBrowserAdapter::_read_account_name(Page& page) {
    const auto& selectors = tables().strings("ACCOUNT_NAME_SELECTORS");
    // A platform without these selectors gives up at once instead of polling for the full wait.
    if (selectors.empty()) return std::nullopt;
    for (int waited = 0;; waited += ACCOUNT_NAME_POLL_MS) {
        // Table order is priority: within a round, the first selector that yields a non-empty name
        // wins.
        for (const auto& selector : selectors) {
            try {
                Locator name = page.locator(selector).first();
                // A hidden match is skipped before its text is read, so it does not use up the
                // read's time-out.
                if (!name.is_visible()) continue;
                std::string text = normalized_user_name(name.inner_text(_selector_timeout_ms(1000)));
                if (!text.empty()) return text;
            } catch (const std::exception&) {
                // An error on one selector counts as no name yet and the next is tried; only a
                // cancelled run leaves the loop here.
                _check_cancelled();
            }
        }
        // Tested after the selectors, so the page gets one last look once the limit is reached.
        if (waited >= ACCOUNT_NAME_WAIT_MS) return std::nullopt;
        _pause(page, ACCOUNT_NAME_POLL_MS);
    }
}

void BilibiliBrowserAdapter::_confirm_account_user(Page& page, const fs::path& profile_dir, const fs::path& log_path,
                                                   const PublishTask& task) {
    const std::optional<std::string> seen = _read_account_name(page);
    const std::optional<AccountIdentity> stored = load_account_identity(profile_dir);
    // Taken before the save below, so the confirmed event logs the earlier user, or null on an
    // account's first run.
    const Json stored_name = stored ? Json(stored->user_name) : Json(nullptr);
    if (!seen) {
        _step_log(log_path, task, "account_user_unread", "warning",
                  "the page shows no user name (ACCOUNT_NAME_SELECTORS); the account's user was not checked",
                  {{"account", task.account}, {"stored_user", stored_name}});
        return;
    }
    // An exact comparison: a user who changed their display name also counts as another user.
    if (stored && stored->user_name != *seen) {
        const std::string message =
            _platform_name() + " account " + account_label(task.account) + " is logged in as " + *seen +
            " on the page, but " + stored->user_name +
            " is stored for this account; the run stopped before publishing so that nothing goes to the wrong "
            "account. Log in as " + stored->user_name +
            " in this account's browser, or check the account's login again (ensure-logins, or 检查 on the accounts "
            "page) to store the user now logged in";
        _step_log(log_path, task, "account_user_mismatch", "failed", message,
                  {{"account", task.account}, {"page_user", *seen}, {"stored_user", stored->user_name}});
        throw AccountMismatchError(message);
    }
    // Reached only with an equal name or none stored, so a run never replaces one user with
    // another.
    save_account_identity(profile_dir, *seen);
    _step_log(log_path, task, "account_user_confirmed", "ok", "",
              {{"account", task.account}, {"page_user", *seen}, {"stored_user", stored_name}});
}

void BilibiliBrowserAdapter::_note_account_user(Page& page, const fs::path& profile_dir, Json& record) {
    const std::optional<std::string> seen = _read_account_name(page);
    if (!seen) return;
    // Unlike a run, this overwrites the stored user without comparing, which is how an account is
    // moved to a different login.
    save_account_identity(profile_dir, *seen);
    record["user_name"] = *seen;
}

}  // namespace qc
