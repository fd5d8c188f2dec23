// Handlers of init, validate-json and run-handoff.
#include "adapters/platform_dry_run.h"
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/local_config.h"
#include "core/local_paths.h"
#include "core/workspace_leftovers.h"
#include "publishing/handoff_processor.h"

namespace qc::cli {

int handle_init(const CommandOptions& options) {
    LocalPaths paths = get_local_paths();
    // Runs before the cleanup and the config save, which both work on these paths.
    paths.ensure();
    remove_stale_leftovers(paths.root);
    std::filesystem::path config = save_config(LocalConfig(), paths);
    // In the text form only the entries of "paths" are printed; the config path appears in the
    // JSON form alone.
    emit(OrderedJson{{"status", "ok"}, {"paths", paths.as_dict()}, {"config_path", path_text(config)}}, options.json);
    return EXIT_OK;
}

int handle_validate_json(const CommandOptions& options) {
    // The task comes straight from the file and is only checked with the dry-run adapter; this
    // handler neither stores nor runs it.
    PublishTask task = PublishTask::from_dict(read_json_file(path_from_text(options.file)));
    PlatformDryRunAdapter().validate_task(task, options.windows_paths_ok);
    emit(Json{{"status", "ok"}, {"task", task.to_dict()}}, options.json);
    return EXIT_OK;
}

int handle_run_handoff(const CommandOptions& options) {
    PublishResult result = HandoffProcessor().run_file(options.file, options.adapter, options.windows_paths_ok);
    emit(result.to_dict(), options.json);
    // The exit code reflects the status of the run, unlike the queue handlers.
    return exit_for_status(result.status);
}

}  // namespace qc::cli
