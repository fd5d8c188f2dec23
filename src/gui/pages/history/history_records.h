#pragma once
// The records the history page lists: stored result files and batch result
// files read from the data root, how each record becomes a table row, and
// the platform and outcome filters. No widgets; the reading runs on a worker.

#include <QColor>
#include <QString>
#include <filesystem>
#include <vector>

#include "core/json_files.h"

namespace qc::gui {

// Only the files with the greatest names are read.
inline constexpr int MAX_RESULT_FILES = 100;
inline constexpr int MAX_BATCH_FILES = 50;

inline const QString FILTER_ALL = QStringLiteral("全部");
inline const QString FILTER_SUCCESS = QStringLiteral("成功");
inline const QString FILTER_FAILURE = QStringLiteral("失败");

enum class Outcome { Success, Failure, Other };

// Success: "published", "drafted" or a text containing "成功"; failure:
// "failed", "cancelled" or a text containing "失败"; anything else neither.
Outcome classify_status(const QString& status);

// "B站" for "bilibili" and so on; any other value unchanged.
QString platform_display_name(const QString& value);

// results/*.result.json (the MAX_RESULT_FILES greatest names, descending),
// then root/test_result_*.json (the MAX_BATCH_FILES greatest names,
// descending), one record per result and per batch entry. Files that cannot
// be read or are not JSON objects are skipped; a batch entry that is not an
// object ends that file. Stops early, with what it has, once the calling
// thread is asked to stop.
std::vector<OrderedJson> read_history_records(const std::filesystem::path& root);

// The text of a field: a JSON text as it is, "" when absent or null, "-" for
// any other kind of value.
QString record_text(const OrderedJson& record, const char* key);

// "created_at" (else "timestamp") cut to 19 characters, "T" read as a blank.
QString record_time(const OrderedJson& record);

// The time a scheduled publish was submitted for, as its result message
// announces it ("2026-12-20 18:00"); empty for any other record.
QString scheduled_time_of(const OrderedJson& record);

// The cells of one table row.
struct HistoryRow {
    QString time;
    QString platform;
    QString video;  // last part of video_path, else task_id cut to 30, else "-"
    QString status;  // with "（定时 2026-12-20 18:00）" for a scheduled publish
    QColor status_color;
    QString elapsed;      // "12.3s" or "-"
    QString screenshots;  // "7张" or "-"
};
HistoryRow history_row(const OrderedJson& record);

// True when the record is shown under the two filters' texts.
bool record_passes(const OrderedJson& record, const QString& platform_filter, const QString& status_filter);

}  // namespace qc::gui
