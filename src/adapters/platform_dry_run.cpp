/*
 * Answers a publish task without acting on a platform. run validates first, and a task that passes
 * ends as WAITING_USER with an explanatory message. Validation goes from the required texts to the
 * asset paths and then to the platform's own rules, and the first check that throws ends it.
 */
#include "adapters/platform_dry_run.h"

#include "adapters/schedule_window.h"
#include "core/asset_path.h"
#include "core/errors.h"
#include "core/text.h"

namespace qc {

void PlatformDryRunAdapter::validate_task(const PublishTask& task, bool windows_paths_ok) {
    if (trim_unicode(task.task_id).empty()) throw ValidationError("task_id is required");
    if (trim_unicode(task.title).empty()) throw ValidationError("title is required");
    validate_local_asset_path(task.video_path, true, windows_paths_ok);
    // An empty cover_path counts as no cover, here and below; the platform's tables are loaded
    // only for a task with a cover or a scheduled time.
    if (task.cover_path && !task.cover_path->empty()) validate_local_asset_path(*task.cover_path, true, windows_paths_ok);
    // The platform's cover and schedule rules hold for a checked task too.
    if ((task.cover_path && !task.cover_path->empty()) || task.scheduled_at)
        check_cover_and_schedule(task, AdapterTables::load(task.platform));
}

PublishResult PlatformDryRunAdapter::run(const PublishTask& task, bool windows_paths_ok) {
    // An invalid task leaves run by this exception, without a PublishResult.
    validate_task(task, windows_paths_ok);
    return PublishResult(task.task_id, task.platform, TaskStatus::WAITING_USER,
                         display_name(task.platform) +
                             " dry-run 完成：已验证本地任务字段和素材路径引用。本步骤不会打开浏览器、不会上传视频、不会触碰平台；"
                             "后续需在 Windows 本地浏览器阶段由已授权账号人工确认。");
}

}  // namespace qc
