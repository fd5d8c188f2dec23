#pragma once
// The materials page's view of the materials folder: one row per episode
// file with its fields and whether its video and cover exist, and copying
// ready episode files into the folder. No widgets; the reading runs on a
// worker thread.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

namespace qc::gui {

// Descriptions longer than this are cut in the table.
inline constexpr int DESCRIPTION_PREVIEW_LENGTH = 80;

// The folders the materials page works in, under one data root.
struct MaterialFolders {
    std::filesystem::path materials;
    std::filesystem::path videos;
    std::filesystem::path covers;

    static MaterialFolders under(const std::filesystem::path& root);
};

// One table row and the record the page's buttons use.
struct MaterialRow {
    QString video_id;     // the file's "video_id", else the file name without ".json"
    QString title;
    QString description;
    QStringList tags;     // the file's list; empty when "tags" is not a list
    QString tags_text;    // the tags joined by blanks, or the value as text
    std::filesystem::path json_path;
    std::optional<std::filesystem::path> video_path;  // id.mp4 in the videos folder, when it exists
    bool has_cover = false;
    QString error;        // not empty: the file could not be read ("Kind: message")

    bool broken() const { return !error.isEmpty(); }
};

// What one reading of the folder found.
struct MaterialsSnapshot {
    std::vector<MaterialRow> rows;
    QString folder_error;  // not empty when the materials folder cannot be made or read
    int broken_count() const;
};

// Creates the materials folder when missing, then reads every "*.json" file
// in it in file-name order. A file that cannot be read or is not a JSON
// object becomes a broken row that names the error.
MaterialsSnapshot read_material_rows(const MaterialFolders& folders);

// True for an id that is a plain file name: not empty, not "." or "..",
// without "/", "\" or ":".
bool is_plain_file_name(const QString& id);

// The id a ready episode file is imported under: its "video_id" as text,
// else its file name without ".json".
QString import_id(const std::filesystem::path& source);

// Copies `source` byte for byte to materials/<import_id>.json (replacing a
// file of that name, atomically) and keeps its modification time. Returns
// the error as "Kind: message", or nothing on success.
std::optional<QString> import_episode_file(const std::filesystem::path& source,
                                           const std::filesystem::path& materials_dir);

// "  ...": the first description characters shown in the table.
QString description_preview(const QString& description);

}  // namespace qc::gui
