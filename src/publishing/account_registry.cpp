/*
 * Keeps the list of named accounts per platform and builds the JSON entries shown for them. Adding
 * and removing follow one pattern: check the name, take the registry's lock, read the list, change
 * it and write it back, all under that lock so that no change made by another process is lost.
 * Listing takes no registry lock. remove_account also reserves the browser profile, after the
 * registry lock. account_entries goes through platform_accounts, so the default account appears
 * for each platform shown, and account_entry joins the stored identity with a login estimate.
 */
#include "publishing/account_registry.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>

#include "adapters/account_identity.h"
#include "adapters/account_profile.h"
#include "core/account_name.h"
#include "core/errors.h"
#include "core/file_lock.h"
#include "core/local_paths.h"
#include "publishing/login_estimate.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds REGISTRY_PATIENCE{15000};

// Locks a file beside the list, accounts.json.lock, and not the list itself; gives up with
// BusyError after 15 seconds. The caller must keep the returned lock alive for as long as it works
// on the list.
FileLock lock_registry(const fs::path& registry) {
    fs::path lock_file = registry;
    lock_file += ".lock";
    auto lock = FileLock::acquire_within(lock_file, REGISTRY_PATIENCE);
    if (!lock)
        throw BusyError("the account list " + path_text(registry) +
                        " is being changed by another process; try again in a moment");
    return std::move(*lock);
}

// Takes the names by value and sorts them here, so a caller can append a new name at the end.
void write_registry(const fs::path& registry, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    write_file_atomic(registry, stored_json_text(Json{{"accounts", names}}));
}

std::string platform_key(PublishPlatform platform) { return to_text(platform); }

}  // namespace

fs::path account_registry_path(const fs::path& root, PublishPlatform platform) {
    return root / "platforms" / platform_key(platform) / "accounts.json";
}

std::vector<std::string> registered_accounts(const fs::path& root, PublishPlatform platform) {
    const fs::path registry = account_registry_path(root, platform);
    std::error_code ec;
    if (!fs::exists(registry, ec)) return {};
    Json data = read_json_file(registry);
    const std::string shape = "; it must be {\"accounts\": [names]}: fix or delete the file (the accounts' profiles stay)";
    if (!data.is_object() || !data.contains("accounts") || !data["accounts"].is_array())
        throw ValidationError("invalid account list " + path_text(registry) + shape);
    std::vector<std::string> names;
    for (const Json& name : data["accounts"]) {
        if (!name.is_string()) throw ValidationError("invalid account list " + path_text(registry) + shape);
        // Names edited into the file by hand meet the same check as in add_account().
        validate_account_name(name.get<std::string>());
        names.push_back(name.get<std::string>());
    }
    std::sort(names.begin(), names.end());
    // unique() drops only equal neighbours, so it relies on the sort: ["b", "a", "b"] becomes
    // ["a", "b"].
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> platform_accounts(const fs::path& root, PublishPlatform platform) {
    std::vector<std::string> accounts{""};
    for (auto& name : registered_accounts(root, platform)) accounts.push_back(std::move(name));
    return accounts;
}

void add_account(const fs::path& root, PublishPlatform platform, const std::string& name) {
    validate_account_name(name);
    const fs::path registry = account_registry_path(root, platform);
    FileLock lock = lock_registry(registry);
    // Read under the lock, so the duplicate check and the write below work on the same list.
    std::vector<std::string> names = registered_accounts(root, platform);
    for (const auto& existing : names)
        if (same_account_folder(existing, name))
            throw ValidationError("account " + existing + " of " + platform_key(platform) +
                                  " already exists; choose another name" +
                                  (existing == name ? "" : " (names that differ only in letter case share a folder)"));
    // The account's folder, empty: the browser makes the profile inside at
    // the first login, and until then the account counts as not logged in.
    const fs::path folder = account_folder(root, platform_key(platform), name);
    std::error_code ec;
    // A folder that already exists is no error. It is made before the list is written, so a
    // failure here leaves the account unregistered.
    fs::create_directories(folder, ec);
    if (ec)
        throw FileSystemError("cannot create the account folder " + path_text(folder) + " (" + ec.message() +
                              "); check that the workspace is writable");
    names.push_back(name);
    write_registry(registry, std::move(names));
}

fs::path remove_account(const fs::path& root, PublishPlatform platform, const std::string& name, bool delete_profile) {
    validate_account_name(name);
    const fs::path registry = account_registry_path(root, platform);
    FileLock lock = lock_registry(registry);
    std::vector<std::string> names = registered_accounts(root, platform);
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        throw NotFoundError("account not found: " + name + " of " + platform_key(platform) +
                            " (quillcast accounts list --platform " + platform_key(platform) + " shows the accounts)");
    const fs::path profile = account_profile_dir(root, platform_key(platform), name);
    const fs::path folder = account_folder(root, platform_key(platform), name);
    // Builds the error for the caller to throw. Its uses come after the list was written, which is
    // why the text says the account was removed.
    auto cannot_delete = [&](const std::error_code& ec) {
        return FileSystemError("the account was removed, but its folder " + path_text(folder) +
                               " could not be deleted (" + ec.message() +
                               "); close any browser window using it and delete the folder by hand");
    };
    {
        // Held while removing, so no run starts on the profile meanwhile.
        FileLock profile_hold = reserve_profile(profile, platform_key(platform), name);
        names.erase(it);
        // Written before any files are deleted, so a failed deletion leaves an unlisted folder and
        // not a listed account with half a profile.
        write_registry(registry, std::move(names));
        if (delete_profile) {
            std::error_code ec;
            fs::remove_all(profile, ec);
            // The record stays when the profile could not be deleted; a record that is missing
            // sets no error.
            if (!ec) fs::remove(account_record_path(profile), ec);
            if (ec) throw cannot_delete(ec);
        }
    }
    // The lock file goes last, once released (Windows deletes no open file).
    if (delete_profile) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec) throw cannot_delete(ec);
    }
    return folder;
}

Json account_entry(const fs::path& root, PublishPlatform platform, const std::string& account) {
    const fs::path profile = account_profile_dir(root, platform_key(platform), account);
    LoginEstimate estimate;
    // A failed estimate must not stop the listing, so the account is shown as not logged in.
    try {
        estimate = estimate_login(account_folder(root, platform_key(platform), account), platform,
                                  QDateTime::currentDateTimeUtc());
    } catch (const std::exception&) {
        estimate.logged_in = false;  // an unreadable folder holds no usable login
    }
    const std::optional<AccountIdentity> identity = load_account_identity(profile);
    Json user_name = nullptr;
    // The stored identity wins over the estimate's name; with neither, the entry holds null.
    if (identity) user_name = identity->user_name;
    else if (!estimate.user_name.isEmpty()) user_name = estimate.user_name.toStdString();
    // checked_at comes from the stored identity alone, so a name taken from the estimate goes with
    // a null time.
    return Json{{"platform", platform_key(platform)},
                {"account", account},
                {"profile_dir", path_text(profile)},
                {"logged_in", estimate.logged_in},
                {"user_name", user_name},
                {"checked_at", identity && !identity->checked_at.empty() ? Json(identity->checked_at) : Json(nullptr)}};
}

Json account_entries(const fs::path& root, const std::optional<PublishPlatform>& platform) {
    Json entries = Json::array();
    for (PublishPlatform each : ALL_PLATFORMS) {
        // Filtering ALL_PLATFORMS serves one platform and all of them alike and keeps their order.
        // A malformed account list of a platform shown throws, and then no entries are returned.
        if (platform && *platform != each) continue;
        for (const std::string& account : platform_accounts(root, each))
            entries.push_back(account_entry(root, each, account));
    }
    return entries;
}

}  // namespace qc
