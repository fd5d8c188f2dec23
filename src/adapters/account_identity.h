#pragma once
// The user an account's profile was last seen logged in as, kept beside the
// profile (account_record_path), and the comparison a run makes with it.

#include <filesystem>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/json_files.h"

namespace qc {

// A run whose page shows another user than the one stored for its account.
class AccountMismatchError : public Error {
public:
    explicit AccountMismatchError(const std::string& message) : Error(message) {}
    std::string kind() const override { return "AccountMismatchError"; }
};

struct AccountIdentity {
    std::string user_name;
    std::string checked_at;  // utc_now_iso of the check that saw the user

    // {"checked_at", "user_name"}
    Json to_json() const;
};

// The stored identity of the profile; nothing when none was stored yet or
// the record cannot be read (a damaged record is no reason to stop a run;
// the next check writes it anew).
std::optional<AccountIdentity> load_account_identity(const std::filesystem::path& profile_dir);

// Stores `user_name` as seen now (whole-file write). FileSystemError when
// the record cannot be written.
AccountIdentity save_account_identity(const std::filesystem::path& profile_dir, const std::string& user_name);

// Removes the stored identity (the login is gone); a missing record is fine.
void forget_account_identity(const std::filesystem::path& profile_dir);

// A display name as read from a page: white space at both ends and a leading
// "@" (some centres show handles) dropped; runs of white space made one blank.
std::string normalized_user_name(const std::string& text);

}  // namespace qc
