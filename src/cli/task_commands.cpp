// Handlers of paths, create-task, validate-task, run, mark, show and list.
#include "adapters/schedule_window.h"
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/clock.h"
#include "core/local_paths.h"
#include "core/schedule_time.h"
#include "publishing/publisher_runner.h"

namespace qc::cli {

// Joins a short platform prefix and the local time stamp: "bilibili" gives "bili-" and the stamp,
// while a platform not in the table gives "task-" and the stamp. The id therefore differs between
// calls only as far as the stamp does.
std::string default_task_id(const std::string& platform) {
    static const std::map<std::string, std::string> prefixes = {
        {"bilibili", "bili"}, {"douyin", "douyin"},       {"kuaishou", "kuaishou"},
        {"xiaohongshu", "xhs"}, {"wechat_channels", "wechat"},
    };
    auto it = prefixes.find(platform);
    return (it != prefixes.end() ? it->second : "task") + "-" + local_compact_stamp();
}

int handle_paths(const CommandOptions& options) {
    emit(get_local_paths().as_dict(), options.json);
    return EXIT_OK;
}

int handle_create_task(const CommandOptions& options) {
    // An empty task id is replaced by a generated one. A missing cover is stored as an explicit
    // null, and both branches are wrapped in Json because the conditional needs one common type.
    Json payload = {
        {"task_id", options.task_id.empty() ? default_task_id(options.platform) : options.task_id},
        {"platform", options.platform},
        {"video_path", options.video},
        {"cover_path", options.cover ? Json(*options.cover) : Json(nullptr)},
        {"title", options.title},
        {"description", options.description},
        {"tags", options.tags},
        {"category", options.category},
        {"subcategory", options.subcategory},
    };
    // Unlike the cover, account and scheduled_at are left out entirely when not given, so
    // create_task can see that they are absent.
    if (options.account) payload["account"] = *options.account;
    if (options.schedule) payload["scheduled_at"] = scheduled_at_from_local(*options.schedule);
    PublishTask task = PublisherRunner().create_task(payload);
    emit(task.to_dict(), options.json);
    return EXIT_OK;
}

// Prints the stored task after validation; an exception from validate_task leaves before the "ok"
// payload is built.
int handle_validate_task(const CommandOptions& options) {
    PublishTask task = PublisherRunner().validate_task(options.task_id, options.windows_paths_ok);
    emit(Json{{"status", "ok"}, {"task", task.to_dict()}}, options.json);
    return EXIT_OK;
}

int handle_run(const CommandOptions& options) {
    check_adapter_tables(options.adapter);
    // A cover that is no image, or a time outside the platform's window, is
    // refused before the task is marked running and any browser starts.
    const PublishTask stored = PublisherRunner().get_task(options.task_id);
    // The tables are loaded for the platform in the stored task, so the task has to be fetched
    // before this check. run_task below gets only the id, not this copy.
    check_cover_and_schedule(stored, AdapterTables::load(stored.platform));
    PublishResult result = PublisherRunner().run_task(options.task_id, options.adapter, options.windows_paths_ok,
                                                      nullptr, nullptr, options.account);
    emit(result.to_dict(), options.json);
    // The exit code follows the run: a result that waits for the user or failed is printed
    // normally and then signalled here.
    return exit_for_status(result.status);
}

int handle_mark(const CommandOptions& options) {
    TaskStatus outcome = parse_status(options.outcome);
    PublishResult result = PublisherRunner().mark_manual_result(options.task_id, outcome, options.note);
    emit(result.to_dict(), options.json);
    // Follows the outcome asked for, not the success of the marking: recording a task as failed
    // prints the result and still exits with the failure code.
    return exit_for_status(outcome);
}

// The task is emitted bare, not under a "task" key as in handle_validate_task, because humanize
// looks for task_id and status at the top level only.
int handle_show(const CommandOptions& options) {
    emit(PublisherRunner().get_task(options.task_id).to_dict(), options.json);
    return EXIT_OK;
}

int handle_list(const CommandOptions& options) {
    // Starts as an array so that an empty task list prints as [] and not as null.
    Json tasks = Json::array();
    for (const auto& task : PublisherRunner().list_tasks()) tasks.push_back(task.to_dict());
    emit(Json{{"tasks", std::move(tasks)}}, options.json);
    return EXIT_OK;
}

}  // namespace qc::cli
