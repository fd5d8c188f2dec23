/*
 * Turns one publish request into a separate task for each chosen platform and checks those tasks.
 * plan_publish orders the platforms, picks an unused id for each and builds its JSON payload; it
 * only looks at the storage and writes nothing there. validate_plan then rebuilds each task from
 * that payload, so the check covers the same data that the plan carries.
 */
#include "publishing/publish_plan.h"

#include <algorithm>
#include <filesystem>

#include "core/publish_task.h"
#include "publishing/adapter_registry.h"

namespace qc {

std::vector<PublishPlatform> platforms_in_order(const std::vector<PublishPlatform>& chosen) {
    std::vector<PublishPlatform> ordered;
    // Walking the full platform list instead of the chosen one gives the fixed order and drops
    // duplicates in one pass.
    for (PublishPlatform platform : ALL_PLATFORMS)
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), platform) != chosen.end())
            ordered.push_back(platform);
    return ordered;
}

std::string publish_task_id(PublishPlatform platform, long long epoch_seconds) {
    return "gui-" + to_text(platform) + "-" + std::to_string(epoch_seconds);
}

std::string profile_key(PublishPlatform platform, const std::string& account) {
    return to_text(platform) + (account.empty() ? "" : "@" + account);
}

namespace {

std::string free_task_id(const LocalStorage& storage, PublishPlatform platform, long long epoch_seconds) {
    std::error_code ec;
    // Counts up from the given second until no task file has the id: if 100 and 101 are stored for
    // a platform, it gets 102. The id is not reserved, so it stays free only until another task is
    // stored under it. Platforms in one plan cannot clash, since the id contains the platform
    // text.
    for (long long second = epoch_seconds;; ++second) {
        std::string id = publish_task_id(platform, second);
        if (!std::filesystem::exists(storage.task_path(id), ec)) return id;
    }
}

Json task_payload(const PublishRequest& request, PublishPlatform platform, const std::string& task_id) {
    return {
        {"task_id", task_id},
        {"platform", to_text(platform)},
        {"video_path", request.video_path},
        {"title", request.title},
        {"description", request.description},
        {"tags", request.tags},
        {"cover_path", request.cover_path ? Json(*request.cover_path) : Json(nullptr)},
    };
}

}  // namespace

std::vector<PlannedTask> plan_publish(const PublishRequest& request, const LocalStorage& storage,
                                      long long epoch_seconds) {
    std::vector<PlannedTask> plan;
    for (PublishPlatform platform : platforms_in_order(request.platforms)) {
        PlannedTask planned;
        planned.platform = platform;
        planned.task_id = free_task_id(storage, platform, epoch_seconds);
        // A dry run changes only the adapter; the profile key and payload are built as for a real
        // run.
        planned.adapter_name = request.dry_run ? "dry-run" : browser_adapter_name(platform);
        planned.account = request.account;
        planned.profile_key = profile_key(platform, request.account);
        planned.payload = task_payload(request, platform, planned.task_id);
        // Optional keys are added only when set, so a payload without them stands for the default
        // account and publishing at once.
        if (!request.account.empty()) planned.payload["account"] = request.account;
        if (request.scheduled_at) planned.payload["scheduled_at"] = *request.scheduled_at;
        plan.push_back(std::move(planned));
    }
    return plan;
}

void validate_plan(const std::vector<PlannedTask>& plan, bool windows_paths_ok) {
    for (const PlannedTask& planned : plan) {
        // Building the task can already throw on a bad payload, before the adapter's own check;
        // either error ends the loop, leaving later tasks unchecked.
        PublishTask task = PublishTask::from_dict(planned.payload);
        make_adapter(planned.adapter_name)->validate_task(task, windows_paths_ok);
    }
}

}  // namespace qc
