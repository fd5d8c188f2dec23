/*
 * Turns result files on disk into records and records into table text, without touching widgets.
 * read_history_records() collects single results first and then batch files, whose entries
 * append_batch_records() reshapes to look like single results. From there history_row() and
 * record_passes() treat both kinds alike, reading fields through record_text() so that missing or
 * oddly typed values do not throw. Both use classify_status() on the raw status, so a row's color
 * and the status filter agree.
 */
#include "gui/pages/history/history_records.h"

#include <QRegularExpression>

#include <algorithm>
#include <system_error>

#include "core/asset_path.h"
#include "core/local_paths.h"
#include "core/platform.h"
#include "gui/pages/shared/background_work.h"

namespace qc::gui {

namespace {

const QColor SUCCESS_COLOR(QStringLiteral("#a6e3a1"));
const QColor FAILURE_COLOR(QStringLiteral("#f38ba8"));
const QColor OTHER_COLOR(QStringLiteral("#f9e2af"));

// A date of 10 characters, the "T" and a time of 8 make 19, so fractions of a second and a zone
// suffix are cut off.
constexpr int TIME_LENGTH = 19;
constexpr int TASK_ID_LENGTH = 30;

// Windows file names compare without regard to case.
QString sort_name(const std::filesystem::path& path) {
    const QString name = QString::fromStdString(path_text(path.filename()));
    return is_windows() ? name.toLower() : name;
}

bool name_matches(const std::filesystem::path& path, const QString& prefix, const QString& suffix) {
    const Qt::CaseSensitivity sensitivity = is_windows() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString name = QString::fromStdString(path_text(path.filename()));
    // The length test keeps prefix and suffix from sharing characters: "test_result_" and ".json"
    // need at least 12 + 5 = 17.
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, sensitivity) &&
           name.endsWith(suffix, sensitivity);
}

// The files of `folder` named prefix*suffix, greatest names first, at most `limit`.
std::vector<std::filesystem::path> newest_files(const std::filesystem::path& folder, const QString& prefix,
                                                const QString& suffix, int limit) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A folder that is missing or cannot be opened sets error and yields an empty list. If
    // stepping fails midway, the files found so far are kept.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error code, so one entry whose type cannot be read is passed over without
        // ending the loop.
        std::error_code kind_error;
        if (name_matches(it->path(), prefix, suffix) && it->is_regular_file(kind_error)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return sort_name(a) > sort_name(b); });
    // The check is needed because resize() on a shorter list would add empty paths.
    if (files.size() > static_cast<size_t>(limit)) files.resize(static_cast<size_t>(limit));
    return files;
}

std::optional<OrderedJson> read_object(const std::filesystem::path& path) {
    try {
        OrderedJson value = read_ordered_json_file(path);
        if (value.is_object()) return value;
    } catch (const std::exception&) {
        // unreadable or not JSON: skipped
    }
    return std::nullopt;
}

void append_batch_records(const OrderedJson& batch, std::vector<OrderedJson>& records) {
    const auto results = batch.find("results");
    if (results == batch.end() || !results->is_object()) return;
    // A batch field that is absent becomes an empty text, so the copied record still has the key.
    const auto field_or_empty = [&batch](const char* key) {
        const auto it = batch.find(key);
        return it == batch.end() ? OrderedJson("") : *it;
    };
    for (const auto& [platform, result] : results->items()) {
        if (!result.is_object()) return;
        // Works on a copy, as the batch is const. The platform comes from the entry's key and the
        // time from the batch, replacing values of the same name; a video_path of the entry's own
        // wins over the batch's.
        OrderedJson record = result;
        record["platform"] = platform;
        record["created_at"] = field_or_empty("timestamp");
        if (!record.contains("video_path")) record["video_path"] = field_or_empty("video_path");
        records.push_back(std::move(record));
    }
}

QString last_path_part(const QString& path) {
    // Accepts both separators on any system, since a record may hold either. With neither present
    // both searches give -1, and mid(0) returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

}  // namespace

Outcome classify_status(const QString& status) {
    // Success is tested first, so a text that contains both "成功" and "失败" counts as Success.
    if (status == QLatin1String("published") || status == QLatin1String("drafted") ||
        status.contains(QStringLiteral("成功")))
        return Outcome::Success;
    if (status == QLatin1String("failed") || status == QLatin1String("cancelled") ||
        status.contains(QStringLiteral("失败")))
        return Outcome::Failure;
    return Outcome::Other;
}

QString platform_display_name(const QString& value) {
    const auto platform = platform_from_text(value.toStdString());
    return platform ? QString::fromStdString(display_name(*platform)) : value;
}

std::vector<OrderedJson> read_history_records(const std::filesystem::path& root) {
    std::vector<OrderedJson> records;
    for (const auto& file :
         newest_files(root / "results", QString(), QStringLiteral(".result.json"), MAX_RESULT_FILES)) {
        // Asked before each file, so a stop request waits for one file at most.
        if (background_work_cancelled()) return records;
        if (auto record = read_object(file)) records.push_back(std::move(*record));
    }
    for (const auto& file : newest_files(root, QStringLiteral("test_result_"), QStringLiteral(".json"), MAX_BATCH_FILES)) {
        if (background_work_cancelled()) return records;
        if (const auto batch = read_object(file)) append_batch_records(*batch, records);
    }
    return records;
}

QString record_text(const OrderedJson& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // Numbers, booleans, arrays and objects end up here: a task_id stored as 42 reads as "-", not
    // "42".
    return QStringLiteral("-");
}

QString record_time(const OrderedJson& record) {
    // The choice depends on the key being present, not on its content: an empty "created_at" gives
    // an empty time even if "timestamp" is set.
    const QString time = record_text(record, record.contains("created_at") ? "created_at" : "timestamp");
    return time.left(TIME_LENGTH).replace(QLatin1Char('T'), QLatin1Char(' '));
}

QString scheduled_time_of(const OrderedJson& record) {
    static const QRegularExpression announced(QStringLiteral("^已提交定时发布，将于 (\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}) 发布"));
    // The pattern is anchored at the start, so a message that mentions the phrase later on does
    // not match. An absent message reads as empty text and gives no time.
    const auto match = announced.match(record_text(record, "message"));
    return match.hasMatch() ? match.captured(1) : QString();
}

HistoryRow history_row(const OrderedJson& record) {
    HistoryRow row;
    row.time = record_time(record);
    row.platform = platform_display_name(record_text(record, "platform"));

    const QString video_path = record_text(record, "video_path");
    const QString task_id = record_text(record, "task_id");
    // "D:\clips\a.mp4" shows as "a.mp4"; the task id steps in when the path is absent, null or
    // empty.
    if (!video_path.isEmpty())
        row.video = last_path_part(video_path);
    else if (!task_id.isEmpty())
        row.video = task_id.left(TASK_ID_LENGTH);
    else
        row.video = QStringLiteral("-");

    row.status = record_text(record, "status");
    // The color is chosen before the scheduled time is appended. With that suffix "published"
    // would no longer equal the known word and would fall to Other.
    switch (classify_status(row.status)) {
        case Outcome::Success: row.status_color = SUCCESS_COLOR; break;
        case Outcome::Failure: row.status_color = FAILURE_COLOR; break;
        case Outcome::Other: row.status_color = OTHER_COLOR; break;
    }
    const QString scheduled = scheduled_time_of(record);
    if (!scheduled.isEmpty()) row.status += QStringLiteral("（定时 ") + scheduled + QStringLiteral("）");

    const auto elapsed = record.find("elapsed_seconds");
    // One decimal is kept, so 12.34 becomes "12.3s"; zero counts as not measured.
    if (elapsed != record.end() && elapsed->is_number() && elapsed->get<double>() != 0.0)
        row.elapsed = QString::number(elapsed->get<double>(), 'f', 1) + QLatin1Char('s');
    else
        row.elapsed = QStringLiteral("-");

    const auto evidence = record.find("evidence_paths");
    if (evidence != record.end() && evidence->is_array() && !evidence->empty())
        row.screenshots = QString::number(evidence->size()) + QStringLiteral("张");
    else
        row.screenshots = QStringLiteral("-");
    return row;
}

bool record_passes(const OrderedJson& record, const QString& platform_filter, const QString& status_filter) {
    // The stored platform is converted first, so a record holding "bilibili" matches the filter
    // entry "B站".
    if (platform_filter != FILTER_ALL && platform_display_name(record_text(record, "platform")) != platform_filter)
        return false;
    const Outcome outcome = classify_status(record_text(record, "status"));
    if (status_filter == FILTER_SUCCESS) return outcome == Outcome::Success;
    if (status_filter == FILTER_FAILURE) return outcome == Outcome::Failure;
    // Reached for any status filter text other than success or failure; records with
    // Outcome::Other appear in this case alone.
    return true;
}

}  // namespace qc::gui
