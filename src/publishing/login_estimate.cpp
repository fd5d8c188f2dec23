#include "publishing/login_estimate.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr double STALE_AFTER_HOURS = 168.0;

// The newest modification time of any file below `folder`; none when it
// holds no file. Files that vanish while the folder is read (a browser at
// work) are passed over.
std::optional<fs::file_time_type> newest_file_time(const fs::path& folder, const StopAsked& stop_asked) {
    std::optional<fs::file_time_type> newest;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) throw fs::filesystem_error("cannot read the profile folder", folder, ec);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            if (ec == std::errc::no_such_file_or_directory) {
                ec.clear();
                continue;
            }
            throw fs::filesystem_error("cannot read the profile folder", folder, ec);
        }
        if (stop_asked && stop_asked()) return newest;
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec)) continue;
        const auto written = fs::last_write_time(it->path(), entry_ec);
        if (entry_ec) continue;
        if (!newest || written > *newest) newest = written;
    }
    return newest;
}

double hours_since(fs::file_time_type written, const QDateTime& now) {
    const auto system_time = std::chrono::file_clock::to_sys(written);
    const auto written_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(system_time.time_since_epoch()).count();
    return static_cast<double>(now.toMSecsSinceEpoch() - written_ms) / 3600000.0;
}

bool folder_is_empty(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) throw fs::filesystem_error("cannot read the profile folder", folder, ec);
    return it == fs::directory_iterator();
}

// Where a browser profile keeps its data: the profiles folder itself and the
// adapters' browser profile inside it.
std::vector<fs::path> profile_bases(const fs::path& profiles_dir) {
    return {profiles_dir, profiles_dir / "pagedriver"};
}

std::vector<fs::path> local_storage_folders(const fs::path& profiles_dir) {
    std::vector<fs::path> found;
    for (const fs::path& base : profile_bases(profiles_dir)) {
        for (const fs::path& candidate : {base / "Default" / "Local Storage" / "leveldb", base / "Local Storage" / "leveldb"}) {
            std::error_code ec;
            if (fs::is_directory(candidate, ec)) {
                found.push_back(candidate);
                break;
            }
        }
    }
    return found;
}

std::vector<fs::path> cookie_databases(const fs::path& profiles_dir) {
    std::vector<fs::path> found;
    for (const fs::path& base : profile_bases(profiles_dir)) {
        for (const fs::path& candidate :
             {base / "Default" / "Cookies", base / "Default" / "Network" / "Cookies", base / "Cookies"}) {
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                found.push_back(candidate);
                break;
            }
        }
    }
    return found;
}

QStringList local_storage_words(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::BILIBILI: return {QStringLiteral("username"), QStringLiteral("nickname"), QStringLiteral("uname")};
    case PublishPlatform::DOUYIN: return {QStringLiteral("nickname"), QStringLiteral("screen_name"), QStringLiteral("userName")};
    default: return {};
    }
}

QString cookie_domain(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::BILIBILI: return QStringLiteral("bilibili.com");
    case PublishPlatform::DOUYIN: return QStringLiteral("douyin.com");
    case PublishPlatform::KUAISHOU: return QStringLiteral("kuaishou.com");
    case PublishPlatform::XIAOHONGSHU: return QStringLiteral("xiaohongshu.com");
    case PublishPlatform::WECHAT_CHANNELS: return QStringLiteral("weixin.qq.com");
    }
    return {};
}

// Cookie names that carry a credential; their values are never shown, even
// when the name also mentions a user.
bool names_a_credential(const QString& name) {
    const QString lower = name.toLower();
    for (const char* fragment : {"token", "sess", "auth", "ticket", "sid", "secret", "pass", "key"})
        if (lower.contains(QLatin1String(fragment))) return true;
    return false;
}

QString user_name_from_local_storage(const fs::path& folder, const QStringList& words) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".log") continue;
        QFile file(QString::fromStdString(path_text(it->path())));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QString text = QString::fromUtf8(file.readAll());
        text.remove(QChar::ReplacementCharacter);
        const QString name = user_name_in_log_text(text, words);
        if (!name.isEmpty()) return name;
    }
    return {};
}

std::atomic<int> connection_counter{0};

// Reads the cookie database without taking its lock (immutable, read-only),
// so a browser that holds it open does not matter.
QString user_name_from_cookie_db(const fs::path& database, PublishPlatform platform) {
    const QString connection = QStringLiteral("quillcast-cookies-%1").arg(++connection_counter);
    QString name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(QString::fromStdString(path_text(database))).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT name, value FROM cookies WHERE host_key LIKE ? AND (name LIKE '%user%' "
                                         "OR name LIKE '%name%' OR name LIKE '%nick%') LIMIT 5"));
            const QString domain = cookie_domain(platform);
            query.addBindValue(domain.isEmpty() ? QStringLiteral("%") : QStringLiteral("%.") + domain);
            if (query.exec()) {
                while (query.next()) {
                    if (names_a_credential(query.value(0).toString())) continue;
                    const QString value = query.value(1).toString();
                    if (!value.isEmpty() && value.size() < 50 && value != QLatin1String("null") &&
                        value != QLatin1String("undefined")) {
                        name = value;
                        break;
                    }
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return name;
}

}  // namespace

QString age_text(double hours) {
    if (hours < 1) return QStringLiteral("刚刚");
    if (hours < 24) return QStringLiteral("%1小时前").arg(static_cast<int>(hours));
    if (hours < 48) return QStringLiteral("昨天");
    return QStringLiteral("%1天前").arg(static_cast<int>(hours / 24));
}

QString user_name_in_log_text(const QString& text, const QStringList& words) {
    const QList<uint> haystack = text.toUcs4();
    for (const QString& word : words) {
        const QList<uint> needle = word.toUcs4();
        auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
        if (at == haystack.end()) continue;
        const qsizetype start = at - haystack.begin();
        const qsizetype window_end = std::min<qsizetype>(start + 100, haystack.size());
        QList<uint> collected;
        bool in_string = false;
        qsizetype from = start + needle.size();
        // A word written as a quoted key ("username":"...") is followed by the
        // key's closing quote; the value is the next string, not ":".
        if (from < window_end && haystack[from] == '"') ++from;
        for (qsizetype i = from; i < window_end; ++i) {
            const uint c = haystack[i];
            if (c == '"') {
                if (in_string) break;
                in_string = true;
                continue;
            }
            if (!in_string) continue;
            if (c == '\\' || c == '\n' || c == '\r' || c == '\t' || !QChar::isPrint(c)) continue;
            collected.append(c);
        }
        if (!collected.isEmpty() && collected.size() < 30)
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(collected.constData()), collected.size());
    }
    return {};
}

QString find_user_name(const fs::path& profiles_dir, PublishPlatform platform) {
    try {
        const QStringList words = local_storage_words(platform);
        if (!words.isEmpty())
            for (const fs::path& folder : local_storage_folders(profiles_dir))
                if (QString name = user_name_from_local_storage(folder, words); !name.isEmpty()) return name;
        for (const fs::path& database : cookie_databases(profiles_dir))
            if (QString name = user_name_from_cookie_db(database, platform); !name.isEmpty()) return name;
    } catch (const std::exception&) {
    }
    return {};
}

LoginEstimate estimate_login(const fs::path& profiles_dir, PublishPlatform platform, const QDateTime& now,
                             const StopAsked& stop_asked) {
    std::error_code ec;
    if (!fs::exists(profiles_dir, ec)) return {false, QStringLiteral("未登录（无Profile）"), {}};
    if (folder_is_empty(profiles_dir)) return {false, QStringLiteral("未登录"), {}};

    const QString user_name = find_user_name(profiles_dir, platform);
    const auto newest = newest_file_time(profiles_dir, stop_asked);
    if (!newest) return {true, QStringLiteral("已登录"), user_name};

    const double hours = hours_since(*newest, now);
    const QString age = age_text(hours);
    if (hours > STALE_AFTER_HOURS) return {false, QStringLiteral("可能已过期（%1登录）").arg(age), user_name};
    return {true, QStringLiteral("已登录（%1活跃）").arg(age), user_name};
}

}  // namespace qc
