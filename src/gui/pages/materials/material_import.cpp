/*
 * Turns each kind of import input into files in the materials folder and reports the result as an
 * ImportOutcome. Exceptions from the library are caught here and become text, so the caller has a
 * value to inspect instead of an exception crossing from the worker thread. Season text and a
 * typed episode succeed or fail as a whole through the error field, while JSON files are judged
 * one by one and a failure becomes a skipped entry. import_summary later turns the entries into
 * the label text.
 */
#include "gui/pages/materials/material_import.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/errors.h"
#include "core/json_files.h"
#include "core/local_paths.h"
#include "gui/pages/materials/material_rows.h"
#include "materials/episode.h"
#include "materials/season_import.h"

namespace qc::gui {

namespace {

// Limits the listed lines, not the counts: ten created entries give eight lines followed by a
// total of 10.
constexpr int SUMMARY_LISTED = 8;

// The library names the command line's switch; here the season is given in
// the dialog's own field.
const char* const SEASON_NOT_FOUND = "无法自动识别季数，请在「季数」框中填写季号后再导入";

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int ImportOutcome::created_count() const {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const ImportedEntry& entry) { return entry.created; }));
}

ImportOutcome import_season_text(const std::filesystem::path& materials_dir, const QString& text, int season) {
    ImportOutcome outcome;
    try {
        // Zero means the season was left on automatic, so the library gets nullopt and must find
        // it in the text; 3 is passed on as a chosen season.
        const std::optional<std::int64_t> chosen = season > 0 ? std::optional<std::int64_t>(season) : std::nullopt;
        for (const auto& entry : materials::import_season_episodes(materials_dir, text.toStdString(), chosen, true))
            outcome.entries.push_back({qtext(entry.value("video_id", "")), qtext(entry.value("title", "")),
                                       entry.value("created", false)});
    } catch (const materials::SeasonNotFoundError&) {
        // This handler must precede the general one to replace the library's message. Wrapping the
        // text in ValidationError lets describe_error give it the same form as other errors.
        outcome.error = qtext(describe_error(ValidationError(SEASON_NOT_FOUND)));
    } catch (const std::exception& error) {
        outcome.error = qtext(describe_error(error));
    }
    return outcome;
}

ImportOutcome import_manual_episode(const std::filesystem::path& materials_dir, int season, int episode,
                                    const QString& title, const QString& description, const QString& tags_text) {
    ImportOutcome outcome;
    materials::EpisodeData data;
    // The id joins the two numbers with a dot and no padding: season 3, episode 12 becomes "3.12".
    data.video_id = QStringLiteral("%1.%2").arg(season).arg(episode).toStdString();
    data.title = title.trimmed().toStdString();
    data.description = description.trimmed().toStdString();
    for (const QString& tag : manual_tags(tags_text.trimmed())) data.tags.push_back(tag.toStdString());
    try {
        materials::write_episode_file(materials_dir, data);
        outcome.entries.push_back({qtext(data.video_id), qtext(data.title), true});
    } catch (const std::exception& error) {
        outcome.error = qtext(describe_error(error));
    }
    return outcome;
}

ImportOutcome import_json_files(const std::filesystem::path& materials_dir, const QStringList& files) {
    ImportOutcome outcome;
    for (const QString& file : files) {
        const auto source = path_from_text(file.toStdString());
        // An empty optional from import_episode_file means success, so has_value is negated. The
        // failure text is dropped and the entry is merely marked as not created.
        const bool copied = !import_episode_file(source, materials_dir).has_value();
        // The file name stands in as the id until import_id succeeds. If that call throws, the
        // entry keeps the name, so the user can still tell which file was skipped.
        ImportedEntry entry{QString::fromStdString(path_text(source.filename())), QString(), copied};
        try {
            entry.video_id = import_id(source);
            const Json data = read_json_file(source);
            if (data.is_object() && data.contains("title") && data["title"].is_string())
                entry.title = qtext(data["title"].get<std::string>());
        } catch (const std::exception&) {
            // unreadable: listed under its file name
        }
        outcome.entries.push_back(entry);
    }
    return outcome;
}

// For "# foo ##bar baz" the first replacement gives "#foo ##bar baz", splitting gives three
// pieces, and removing leading hashes leaves foo, bar and baz. A lone "#" becomes empty and is
// dropped. A hash inside a word stays, so "#a#b" is the single tag "a#b".
QStringList manual_tags(const QString& text) {
    // The Unicode option makes \s match the full-width space as well, which Chinese input methods
    // commonly produce.
    static const QRegularExpression hash_blanks(QStringLiteral("#\\s+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression leading_hashes(QStringLiteral("^#+"));
    QStringList tags;
    for (QString piece : QString(text).replace(hash_blanks, QStringLiteral("#")).split(blanks, Qt::SkipEmptyParts)) {
        piece = piece.trimmed().remove(leading_hashes);
        if (!piece.isEmpty()) tags << piece;
    }
    return tags;
}

QString import_summary(const std::vector<ImportedEntry>& entries) {
    QStringList lines;
    // Holds pointers into entries, valid because the vector is not changed while the summary is
    // built.
    std::vector<const ImportedEntry*> created;
    for (const ImportedEntry& entry : entries)
        if (entry.created) created.push_back(&entry);
    const int skipped = static_cast<int>(entries.size() - created.size());
    if (!created.empty()) {
        lines << QStringLiteral("成功导入 %1 条素材").arg(created.size());
        // Both values go into one arg call, so a "%2" inside an id is not taken for the title's
        // placeholder.
        for (size_t i = 0; i < created.size() && i < SUMMARY_LISTED; ++i)
            lines << QStringLiteral("  %1: %2").arg(created[i]->video_id, created[i]->title);
        if (created.size() > SUMMARY_LISTED) lines << QStringLiteral("  ...等共 %1 条").arg(created.size());
    }
    if (skipped > 0) lines << QStringLiteral("跳过 %1 条").arg(skipped);
    // Nine created and two skipped entries give eleven lines: the heading, eight titles, the total
    // and the skipped count. No entries give an empty string.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qc::gui
