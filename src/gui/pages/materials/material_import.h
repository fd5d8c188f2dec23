#pragma once
// The three ways the import dialog brings episodes into the materials folder
// (pasted season text, one typed episode, ready JSON files) and the summary
// it shows afterwards. No widgets: the dialog runs these on a worker thread.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

namespace qc::gui {

struct ImportedEntry {
    QString video_id;
    QString title;
    bool created = false;
};

// Either the entries of an import (created or skipped), or the error that
// stopped it as a whole ("Kind: message").
struct ImportOutcome {
    std::vector<ImportedEntry> entries;
    std::optional<QString> error;

    int created_count() const;
};

// Season text through the library's season import, existing files replaced;
// `season` 0 reads the season from the text.
ImportOutcome import_season_text(const std::filesystem::path& materials_dir, const QString& text, int season);

// One episode season.episode written through the library (which validates it).
ImportOutcome import_manual_episode(const std::filesystem::path& materials_dir, int season, int episode,
                                    const QString& title, const QString& description, const QString& tags_text);

// Each file copied under its id; a file that fails is a skipped entry.
ImportOutcome import_json_files(const std::filesystem::path& materials_dir, const QStringList& files);

// The typed tags: "#" and the blanks after it joined to the word, split at
// white space, leading "#" removed, empty pieces dropped.
QStringList manual_tags(const QString& text);

// The result label's lines: "成功导入 N 条素材", up to eight "  id: title",
// "  ...等共 N 条", "跳过 M 条".
QString import_summary(const std::vector<ImportedEntry>& entries);

}  // namespace qc::gui
