#pragma once
// The estimate of an account's login the accounts page shows (and `accounts
// list` reports), made only from what lies in the account's folder
// (root/platforms/<platform>/profiles for the default account):
// whether it holds anything and how recently anything in it was written.
// The real test happens in the browser at the next run.

#include <QDateTime>
#include <QString>
#include <filesystem>
#include <functional>

#include "core/platform.h"

namespace qc {

struct LoginEstimate {
    bool logged_in = false;
    QString info;
    QString user_name;
};

// Asked between files; true stops the estimate early (its result is then
// meaningless).
using StopAsked = std::function<bool()>;

// The estimate for `profiles_dir` at time `now`. Errors escape.
LoginEstimate estimate_login(const std::filesystem::path& profiles_dir, PublishPlatform platform,
                             const QDateTime& now, const StopAsked& stop_asked = {});

// "刚刚", "{h}小时前", "昨天" or "{d}天前" for an age in hours.
QString age_text(double hours);

// A user name stored in the profile's local storage (Bilibili, Douyin) or
// cookie database, else empty. Never fails.
QString find_user_name(const std::filesystem::path& profiles_dir, PublishPlatform platform);

// The user name inside one local-storage log text, searching for `words` in
// order; empty when none gives a name shorter than 30 characters.
QString user_name_in_log_text(const QString& text, const QStringList& words);

}  // namespace qc
