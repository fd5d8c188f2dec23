/*
 * Reads the materials folder into table rows and copies single episode files into it.
 * read_material_rows lists the JSON files, parses each with read_row, then looks up the matching
 * video and cover by the row's id. A file that can't be parsed still becomes a row carrying its
 * error, whereas a folder that can't be read yields a folder error and no rows. Ids come from file
 * content, so both the lookup and the import pass them through is_plain_file_name before building
 * a path.
 */
#include "gui/pages/materials/material_rows.h"

#include <algorithm>
#include <system_error>

#include "core/errors.h"
#include "core/json_files.h"
#include "core/local_paths.h"
#include "gui/pages/shared/background_work.h"
#include "gui/pages/publish/publish_form_rules.h"

namespace qc::gui {

namespace {

const char* const COVER_EXTENSIONS[] = {".jpg", ".png", ".webp"};

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// A JSON value as text: a text as it is, anything else in its JSON form.
QString value_text(const Json& value) { return value.is_string() ? qtext(value.get<std::string>()) : qtext(value.dump()); }

// A missing key gives an empty string, but a key holding JSON null gives the text "null".
QString field_text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : value_text(*it);
}

// Removes just the final ".json", so "3.12.json" becomes "3.12" with its inner dot intact. The
// match is case-sensitive.
QString file_stem(const std::filesystem::path& path) {
    QString name = qtext(path_text(path.filename()));
    if (name.endsWith(QLatin1String(".json"))) name.chop(5);
    return name;
}

// The error_code overload keeps a missing or inaccessible path from throwing; such a path counts
// as no file.
bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Subfolders are not entered. A failure to open or advance the listing goes to the caller through
// error, and the caller must check it because the returned list may then be partial.
std::vector<std::filesystem::path> json_files_by_name(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error keeps one file whose type can't be determined from ending the whole
        // listing; that file is left out.
        std::error_code kind_error;
        if (it->path().extension() == ".json" && it->is_regular_file(kind_error)) files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes it stable. The comparison is textual:
    // "1.10.json" comes before "1.2.json".
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return path_text(a.filename()) < path_text(b.filename());
    });
    return files;
}

// Looks for id.mp4 in the videos folder, then for a cover in the covers folder and after that in
// the materials folder. One hit is enough, as the row records just that a cover exists.
void find_video_and_cover(const MaterialFolders& folders, MaterialRow& row) {
    if (!is_plain_file_name(row.video_id)) return;  // an id never leads out of the folders
    const std::string id = row.video_id.toStdString();
    const auto video = folders.videos / path_from_text(id + ".mp4");
    if (is_file(video)) row.video_path = video;
    for (const auto& folder : {folders.covers, folders.materials})
        for (const char* extension : COVER_EXTENSIONS)
            if (is_file(folder / path_from_text(id + extension))) {
                row.has_cover = true;
                return;
            }
}

MaterialRow read_row(const std::filesystem::path& file) {
    MaterialRow row;
    row.json_path = file;
    // The file name supplies the id first, so a row that fails to parse can still be identified. A
    // video_id in the JSON replaces it further down.
    row.video_id = file_stem(file);
    Json data;
    try {
        data = read_json_file(file);
        // Thrown inside the try so that valid JSON of the wrong shape, such as a list, ends up as
        // a row error just like a parse failure.
        if (!data.is_object()) throw ValidationError("expected object: " + path_text(file));
    } catch (const std::exception& error) {
        row.error = qtext(describe_error(error));
        return row;
    }
    if (data.contains("video_id")) row.video_id = field_text(data, "video_id");
    row.title = field_text(data, "title");
    row.description = field_text(data, "description");
    const auto tags = data.find("tags");
    // An array fills both the list and its joined text: ["a", 5] gives two tags and "a 5". Any
    // other value, such as a plain string, goes to tags_text alone and leaves the list empty.
    if (tags != data.end() && tags->is_array()) {
        for (const Json& tag : *tags) row.tags << value_text(tag);
        row.tags_text = row.tags.join(QLatin1Char(' '));
    } else if (tags != data.end()) {
        row.tags_text = value_text(*tags);
    }
    return row;
}

}  // namespace

MaterialFolders MaterialFolders::under(const std::filesystem::path& root) {
    return {root / "materials", root / "videos", root / "covers"};
}

int MaterialsSnapshot::broken_count() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const MaterialRow& row) { return row.broken(); }));
}

MaterialsSnapshot read_material_rows(const MaterialFolders& folders) {
    MaterialsSnapshot snapshot;
    std::error_code error;
    // Creates the folder when it is missing, so a first run shows an empty table instead of an
    // error. An existing folder is not an error either.
    std::filesystem::create_directories(folders.materials, error);
    const auto files = error ? std::vector<std::filesystem::path>{} : json_files_by_name(folders.materials, error);
    // Files gathered before a listing error are discarded, so the result doesn't pass off part of
    // the folder as the whole.
    if (error) {
        snapshot.folder_error = qtext(error.message());
        return snapshot;
    }
    for (const auto& file : files) {
        // Cancellation is checked before each file; the snapshot then holds the rows read so far.
        if (background_work_cancelled()) break;
        MaterialRow row = read_row(file);
        if (!row.broken()) find_video_and_cover(folders, row);
        snapshot.rows.push_back(std::move(row));
    }
    return snapshot;
}

// The id must form a single path component: "3.12" passes, "../3.12" and "a/b" don't. The colon is
// refused because on Windows it can introduce a drive or a stream name.
bool is_plain_file_name(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    return !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) && !id.contains(QLatin1Char(':'));
}

// Throws when the file can't be read or parsed. The result is not checked as a file name here;
// import_episode_file does that before using it in a path.
QString import_id(const std::filesystem::path& source) {
    const Json data = read_json_file(source);
    if (data.is_object() && data.contains("video_id")) return field_text(data, "video_id");
    return file_stem(source);
}

// Returns nullopt on success and the error text otherwise, so one bad file doesn't interrupt a
// caller's loop. The target is named after the id, not the source: "draft.json" with video_id
// "3.12" becomes "3.12.json".
std::optional<QString> import_episode_file(const std::filesystem::path& source,
                                           const std::filesystem::path& materials_dir) {
    try {
        const QString id = import_id(source);
        if (!is_plain_file_name(id))
            throw ValidationError("video_id must be a plain file name: " + id.toStdString());
        // The original bytes are copied instead of the parsed JSON being written out again, which
        // keeps formatting and key order.
        const std::string bytes = read_file_bytes(source);
        std::error_code error;
        // Read before the write, because source and target may be the same file and writing would
        // replace the time.
        const auto modified = std::filesystem::last_write_time(source, error);
        const auto target = materials_dir / path_from_text(id.toStdString() + ".json");
        write_file_atomic(target, bytes);
        // Restoring the time is optional: if it couldn't be read or set, the import still counts
        // as successful.
        if (!error) std::filesystem::last_write_time(target, modified, error);
        return std::nullopt;
    } catch (const std::exception& error) {
        return qtext(describe_error(error));
    }
}

QString description_preview(const QString& description) { return preview_text(description, DESCRIPTION_PREVIEW_LENGTH); }

}  // namespace qc::gui
