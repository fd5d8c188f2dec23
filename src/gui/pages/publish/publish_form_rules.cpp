/*
 * Stateless helpers that turn raw form input into what the page shows, logs or hands to a job.
 * Text is measured in code points rather than QChars, and file checks report failure through the
 * return value instead of throwing.
 */
#include "gui/pages/publish/publish_form_rules.h"

#include <QRegularExpression>
#include <system_error>

namespace qc::gui {

QString short_title_preview(const QString& title) {
    if (title.trimmed().isEmpty()) return {};
    static const QRegularExpression not_kept(QStringLiteral("[^\\x{4e00}-\\x{9fff}a-zA-Z0-9]"));
    QString kept = title;
    kept.remove(not_kept);
    kept = kept.left(10);
    // Compared with the untrimmed title, so a dropped blank or sign is enough for a preview: "春天
    // vlog!" gives "春天vlog".
    return kept == title ? QString() : kept;
}

int count_tags(const QString& text) {
    // With Unicode properties on, \s also matches the full-width space U+3000.
    static const QRegularExpression separators(QStringLiteral("[,\\x{ff0c}\\s]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression leading_hashes(QStringLiteral("^#+"));
    int count = 0;
    for (QString piece : text.split(separators)) {
        // A piece made of "#" alone ends up empty and is not counted: "#a,##b #" gives 2.
        piece = piece.trimmed().remove(leading_hashes);
        if (!piece.isEmpty()) ++count;
    }
    return count;
}

TagCounterLook tag_counter_look(int count) {
    const QString number = QString::number(count);
    if (count == 0) return {QStringLiteral("0 个"), QColor("#585b70"), 36};
    if (count <= 4) return {number + QStringLiteral(" 个"), QColor("#a6e3a1"), 36};
    if (count == 5) return {number + QStringLiteral(" 个 (快手限4)"), QColor("#f9e2af"), 60};
    return {number + QStringLiteral(" 个 (超限!)"), QColor("#f38ba8"), 60};
}

QStringList task_tags(const QString& text) {
    QString normalized = text;
    normalized.replace(QChar(0xFF0C), QLatin1Char(','));
    QStringList tags;
    // "#a, b c" gives the two tags "#a" and "b c".
    for (const QString& piece : normalized.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty()) tags << tag;
    }
    return tags;
}

// A character outside the basic plane, such as many emoji, takes two QChars but counts as one
// here.
int character_count(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

QString preview_text(const QString& text, int limit) {
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit) return text;
    // Cutting between code points cannot split a surrogate pair.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), limit) + QStringLiteral("...");
}

QString log_line(const QString& message, const QTime& time) {
    return QStringLiteral("[") + time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + message;
}

QString numbered_lines(const QStringList& items) {
    QStringList lines;
    // The item is filled in after the number, so a "%1" inside it is not taken for a placeholder.
    for (qsizetype i = 0; i < items.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(i + 1).arg(items[i]);
    return lines.join(QLatin1Char('\n'));
}

QString blocked_message(const QStringList& errors) {
    return QStringLiteral("以下信息未填写，无法发布：\n\n") + numbered_lines(errors) + QStringLiteral("\n\n请补充后再试。");
}

QString preflight_message(const QStringList& warnings) {
    return QStringLiteral("发布前检查发现以下情况：\n\n") + numbered_lines(warnings) +
           QStringLiteral("\n\n是否继续发布？");
}

double file_size_mb(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overloads do not throw for a bad path; a folder gives -1 as well.
    if (!std::filesystem::is_regular_file(path, error)) return -1.0;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error) return -1.0;
    return static_cast<double>(bytes) / 1048576.0;
}

QString video_size_text(const std::filesystem::path& path) {
    const double megabytes = file_size_mb(path);
    // An empty file is still a file and reads "0.0 MB".
    if (megabytes < 0) return {};
    return QString::number(megabytes, 'f', 1) + QStringLiteral(" MB");
}

std::filesystem::path form_path(const QString& text) {
    const std::string utf8 = text.toStdString();
    // A path built from char8_t is read as UTF-8 on every platform; from plain char, Windows would
    // use the local code page and garble Chinese names.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace qc::gui
