#pragma once
// The named accounts of a workspace's platforms, kept in
// <root>/platforms/<platform>/accounts.json ({"accounts": [names, sorted]}),
// and what `accounts list` and the accounts page show of each account. The
// default account is always there and is never stored in the file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_files.h"
#include "core/platform.h"

namespace qc {

// <root>/platforms/<platform>/accounts.json
std::filesystem::path account_registry_path(const std::filesystem::path& root, PublishPlatform platform);

// The named accounts of a platform, sorted; none when the file is missing.
// ValidationError for a file that is not the registry's form.
std::vector<std::string> registered_accounts(const std::filesystem::path& root, PublishPlatform platform);

// The default account ("") followed by the named ones.
std::vector<std::string> platform_accounts(const std::filesystem::path& root, PublishPlatform platform);

// Adds a named account and creates its (empty) account folder; a profile
// left by an earlier account of that name is kept, with its login.
// ValidationError for an invalid name or one already there (also in other
// letter case: Windows would give both one folder).
void add_account(const std::filesystem::path& root, PublishPlatform platform, const std::string& name);

// Removes a named account. Its browser profile, login and stored user stay
// unless `delete_profile`. NotFoundError for an account that is not there;
// BusyError while a run or login check uses the profile (held off while
// removing). Returns the removed account's folder.
std::filesystem::path remove_account(const std::filesystem::path& root, PublishPlatform platform,
                                     const std::string& name, bool delete_profile);

// One account as `accounts list` prints it: {platform, account ("" for the
// default), profile_dir, logged_in (the accounts page's estimate),
// user_name, checked_at (the user last seen logged in and when; null when
// none was seen)}.
Json account_entry(const std::filesystem::path& root, PublishPlatform platform, const std::string& account);

// The entries of every account of the platform, or of all platforms in
// platform order.
Json account_entries(const std::filesystem::path& root, const std::optional<PublishPlatform>& platform);

}  // namespace qc
