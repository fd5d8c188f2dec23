#pragma once
// The text rules of the publish form: previews, counters, tags and messages.
// Pure functions, so the page only wires them to widgets.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTime>
#include <filesystem>

namespace qc::gui {

// Title length limit of the form, in characters.
inline constexpr int TITLE_MAX_LENGTH = 80;
// Videos above this many MB only warn.
inline constexpr double VIDEO_WARN_MB = 4096.0;

// The WeChat Channels short title: CJK ideographs, ASCII letters and digits,
// at most 10. Empty when no preview is due (blank title, or nothing cut).
QString short_title_preview(const QString& title);

// Tags as the counter sees them: split at commas (ASCII or full-width) and
// white space, leading "#" removed, empty pieces dropped.
int count_tags(const QString& text);

struct TagCounterLook {
    QString text;
    QColor color;
    int min_width;
};
TagCounterLook tag_counter_look(int count);

// Tags as the tasks get them: full-width commas read as ASCII commas, split
// at commas only, pieces trimmed, empty pieces dropped. "#" and inner blanks stay.
QStringList task_tags(const QString& text);

// Number of characters (code points) of a text.
int character_count(const QString& text);
// The first `limit` characters, followed by "..." when the text is longer.
QString preview_text(const QString& text, int limit);

// "[HH:MM:SS] message".
QString log_line(const QString& message, const QTime& time);

// "  1. first\n  2. second".
QString numbered_lines(const QStringList& items);
// Text of the "无法发布" box.
QString blocked_message(const QStringList& errors);
// Text of the "预检提示" box.
QString preflight_message(const QStringList& warnings);

// File size in MB (bytes / 1048576); negative when `path` is no file.
double file_size_mb(const std::filesystem::path& path);
// "12.3 MB" for an existing file, else empty.
QString video_size_text(const std::filesystem::path& path);

// A path typed into the form, as a file-system path.
std::filesystem::path form_path(const QString& text);

}  // namespace qc::gui
