// Handlers of scan-videos, generate-platform-tasks, run-platform-task and
// run-platform-queue. They exit 0 whenever they complete: the statuses the
// runs wrote into the task files are in the payload.
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/local_paths.h"
#include "publishing/platform_queue.h"
#include "publishing/video_scan.h"

namespace qc::cli {

// The root is the workspace folder; the scan itself looks in its "videos" subfolder.
int handle_scan_videos(const CommandOptions& options) {
    std::vector<Json> videos = scan_videos(path_from_text(options.root) / "videos");
    emit(Json{{"status", "ok"}, {"videos", videos}, {"count", videos.size()}}, options.json);
    return EXIT_OK;
}

int handle_generate_platform_tasks(const CommandOptions& options) {
    // Left unset when no platform is named, so the generator receives "no choice made" and not an
    // empty list.
    std::optional<std::vector<std::string>> platforms;
    if (!options.platforms.empty()) platforms = options.platforms;
    std::vector<Json> tasks = generate_platform_tasks(path_from_text(options.root), platforms, options.overwrite);
    emit(Json{{"status", "ok"}, {"tasks", tasks}, {"count", tasks.size()}}, options.json);
    return EXIT_OK;
}

int handle_run_platform_task(const CommandOptions& options) {
    // Comes before the task file is handed over, so a fault raised here ends the command with the
    // run not begun.
    check_adapter_tables(options.adapter);
    Json outcome = run_platform_task_file(path_from_text(options.task_file), path_from_text(options.materials_dir),
                                          options.adapter, options.windows_paths_ok, options.account);
    // Replaces any status the outcome carries: at this level "ok" says that the command completed,
    // not that the run succeeded.
    outcome["status"] = "ok";
    emit(outcome, options.json);
    return EXIT_OK;
}

int handle_run_platform_queue(const CommandOptions& options) {
    // One check serves the whole queue, since every task in it runs with the same adapter option.
    check_adapter_tables(options.adapter);
    std::vector<Json> results =
        run_platform_queue(path_from_text(options.root), options.platform, options.adapter, options.windows_paths_ok,
                           options.account);
    emit(Json{{"status", "ok"}, {"results", results}, {"count", results.size()}}, options.json);
    return EXIT_OK;
}

}  // namespace qc::cli
