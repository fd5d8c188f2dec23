// Handlers of validate-content, validate-materials, update-materials,
// import-materials and migrate-materials.
#include <filesystem>

#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/errors.h"
#include "core/json_files.h"
#include "core/local_paths.h"
#include "materials/content_update.h"
#include "materials/legacy_migration.h"
#include "materials/material_library.h"
#include "materials/season_import.h"
#include "materials/series_metadata.h"

namespace qc::cli {

namespace {

// A text file pasted by the user, kept as it is (a byte-order mark included).
// Missing: NotFoundError; not UTF-8: ValidationError.
std::string read_utf8_text_file(const std::string& file) {
    std::string bytes = read_file_bytes(path_from_text(file));
    // Both callers read the file as an argument of their parse or import call, so text in another
    // encoding stops the command before that call begins, with the file named in the message.
    if (!is_valid_utf8(bytes))
        throw ValidationError(file + ": invalid UTF-8: save the file as UTF-8 text and try again");
    return bytes;
}

}  // namespace

// The payload is built from the parsed series and not from the raw file, so it shows what
// from_dict understood. An exception from reading, parsing or validating leaves the handler before
// anything is printed.
int handle_validate_content(const CommandOptions& options) {
    auto series = materials::VideoMetadataSeries::from_dict(read_json_file(path_from_text(options.file)));
    series.validate();
    emit(OrderedJson{{"status", "ok"}, {"series", series.to_dict()}}, options.json);
    return EXIT_OK;
}

// The whole library is validated even when a single item is asked for, so a fault in another item
// that validate raises also ends the command.
int handle_validate_materials(const CommandOptions& options) {
    auto library = materials::MaterialLibrary::load(path_from_text(options.materials_dir));
    library.validate();
    OrderedJson payload{{"status", "ok"}, {"materials", library.to_summary()}};
    // An empty video id counts as not given, and the payload then has no "item" key.
    if (options.video_id && !options.video_id->empty()) payload["item"] = library.get(*options.video_id);
    emit(payload, options.json);
    return EXIT_OK;
}

// Reading and parsing finish before apply_content_update is called, so a message that fails either
// step changes no materials.
int handle_update_materials(const CommandOptions& options) {
    auto update = materials::parse_content_update(read_utf8_text_file(options.message_file));
    OrderedJson outcome = materials::apply_content_update(path_from_text(options.materials_dir), update);
    OrderedJson payload{{"status", "ok"}, {"message", "已更新"}};
    // Entries of the outcome are copied over the defaults: a "message" or "status" key in it
    // replaces the value set above.
    for (auto it = outcome.begin(); it != outcome.end(); ++it) payload[it.key()] = it.value();
    emit(payload, options.json);
    return EXIT_OK;
}

int handle_import_materials(const CommandOptions& options) {
    // Stays unset when no season was given, which lets the import tell a missing season from a
    // season number.
    std::optional<std::int64_t> season;
    if (options.season) season = *options.season;
    auto episodes = materials::import_season_episodes(path_from_text(options.materials_dir),
                                                      read_utf8_text_file(options.text_file), season,
                                                      options.overwrite);
    // An episode without a "created" flag counts as skipped. Of 12 episodes with 5 created, 7 are
    // skipped; created cannot exceed the size, so the unsigned subtraction does not wrap.
    std::size_t created = 0;
    for (const auto& episode : episodes)
        if (episode.value("created", false)) ++created;
    emit(OrderedJson{{"status", "ok"},
                     {"total", episodes.size()},
                     {"created", created},
                     {"skipped", episodes.size() - created},
                     {"episodes", episodes}},
         options.json);
    return EXIT_OK;
}

int handle_migrate_materials(const CommandOptions& options) {
    auto migrated = materials::migrate_legacy_format(path_from_text(options.materials_dir), options.delete_legacy);
    // Nothing to migrate is a success too, but its payload has no "migrated" key.
    if (migrated.empty()) {
        emit(OrderedJson{{"status", "ok"}, {"message", "未发现旧格式文件，无需迁移"}}, options.json);
        return EXIT_OK;
    }
    std::string message = "已迁移 " + std::to_string(migrated.size()) + " 集到按集文件格式";
    if (options.delete_legacy) message += "（旧文件已删除）";
    emit(OrderedJson{{"status", "ok"}, {"message", message}, {"migrated", migrated}}, options.json);
    return EXIT_OK;
}

}  // namespace qc::cli
