/*
 * Remembers which user name a browser profile last showed, as a small JSON record whose place
 * account_record_path decides. Saving replaces the record with the name and the current time;
 * loading hands it back only if it holds a name that is not empty. Neither step normalizes the
 * name, so callers pass it through normalized_user_name themselves before storing or comparing.
 */
#include "adapters/account_identity.h"

#include <QString>

#include "adapters/account_profile.h"
#include "core/clock.h"

namespace qc {

namespace fs = std::filesystem;

Json AccountIdentity::to_json() const { return {{"checked_at", checked_at}, {"user_name", user_name}}; }

std::optional<AccountIdentity> load_account_identity(const fs::path& profile_dir) {
    const fs::path record = account_record_path(profile_dir);
    std::error_code ec;
    if (!fs::is_regular_file(record, ec)) return std::nullopt;
    try {
        Json data = read_json_file(record);
        if (!data.is_object() || !data.contains("user_name") || !data["user_name"].is_string()) return std::nullopt;
        AccountIdentity identity;
        identity.user_name = data["user_name"];
        // The time is optional: a record without it still loads, with checked_at left empty.
        if (data.contains("checked_at") && data["checked_at"].is_string()) identity.checked_at = data["checked_at"];
        if (identity.user_name.empty()) return std::nullopt;
        return identity;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

AccountIdentity save_account_identity(const fs::path& profile_dir, const std::string& user_name) {
    AccountIdentity identity{user_name, utc_now_iso()};
    write_file_atomic(account_record_path(profile_dir), stored_json_text(identity.to_json()));
    return identity;
}

void forget_account_identity(const fs::path& profile_dir) {
    // With an error code, remove() does not throw for a file system error.
    std::error_code ec;
    fs::remove(account_record_path(profile_dir), ec);
}

std::string normalized_user_name(const std::string& text) {
    // White space goes first, so that a blank before the "@" cannot hide it: " @ my   channel "
    // becomes "@ my channel", then "my channel". One "@" is dropped, so "@@x" gives "@x".
    QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).simplified();
    if (name.startsWith(QLatin1Char('@'))) name = name.mid(1).trimmed();
    return name.toStdString();
}

}  // namespace qc
