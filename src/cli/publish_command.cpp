// Handler of publish: one task per platform, every task checked before any
// browser starts, the runs side by side when asked, then one summary.
#include <cstdio>
#include <iostream>

#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/live_progress.h"
#include "cli/output.h"
#include "core/cancellation.h"
#include "core/process_stop.h"
#include "core/schedule_time.h"
#include "publishing/concurrent_publisher.h"
#include "publishing/local_storage.h"
#include "publishing/publish_plan.h"

namespace qc::cli {

namespace {

PublishRequest request_from(const CommandOptions& options) {
    PublishRequest request;
    request.video_path = options.video;
    request.title = options.title;
    request.description = options.description;
    request.tags = options.tags;
    request.cover_path = options.cover;
    for (const std::string& platform : options.platforms) request.platforms.push_back(parse_platform(platform));
    request.dry_run = options.dry_run;
    request.account = options.account.value_or("");
    if (options.schedule) request.scheduled_at = scheduled_at_from_local(*options.schedule);
    return request;
}

// ✓ published or drafted, ! waits for the user, ✗ anything else.
const char* outcome_mark(TaskStatus status) {
    if (is_success(status)) return "✓";
    return status == TaskStatus::WAITING_USER ? "!" : "✗";
}

// One line per platform before the summary JSON (text form only).
void print_outcome_lines(const PublishSummary& summary) {
    for (const PlatformOutcome& outcome : summary.platforms) {
        const std::string detail = outcome.error ? *outcome.error : outcome.message;
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.1fs", outcome.elapsed_s);
        std::cout << "  " << outcome_mark(outcome.status) << "  " << pad_right(display_name(outcome.platform), 6)
                  << "  " << pad_right(to_text(outcome.status), 14) << "  " << pad_right(elapsed, 8) << "  "
                  << outcome.task_id << "  " << detail << "\n";
    }
    std::cout << "\n  " << summary.published() << "/" << summary.total() << " 个平台发布成功\n\n";
}

}  // namespace

int handle_publish(const CommandOptions& options) {
    const PublishRequest request = request_from(options);
    LocalStorage storage;
    const std::vector<PlannedTask> plan = plan_publish(request, storage, epoch_seconds_now());
    // Every field and every adapter table is checked before anything is
    // stored or any browser starts: one fault fails the whole command.
    validate_plan(plan, request.windows_paths_ok);
    for (const PlannedTask& task : plan) check_adapter_tables(task.adapter_name);

    // A stop request (Ctrl+C, SIGTERM) cancels every run under way: each
    // closes its browser and records its end; tasks not begun stay pending.
    CancellationToken stop;
    StopRequestWatch watch(stop);

    LiveProgress progress(plan, stderr, standard_error_is_live_terminal());
    ConcurrentPublisher publisher(storage.paths(), options.parallel, request.windows_paths_ok);
    publisher.set_observer(&progress);
    const PublishSummary summary = publisher.run(plan, stop);
    progress.close();

    if (!options.json) print_outcome_lines(summary);
    emit(summary.to_json(), options.json);
    return exit_for_summary(summary);
}

}  // namespace qc::cli
