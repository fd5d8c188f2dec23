/*
 * Converts platform task files between JSON and PlatformTask, and a PlatformTask into the job an
 * adapter runs. Reading goes through from_dict, which fills in missing ids and refuses bad values,
 * so code holding a loaded task need not check those fields again. Writing goes through to_dict,
 * which leaves out the account and schedule keys when they are unset. The title, description and
 * tags are not kept in the task but fetched from the library when to_publish_task builds the job.
 */
#include "publishing/platform_task.h"

#include <algorithm>

#include "core/account_name.h"
#include "core/errors.h"
#include "core/json_values.h"
#include "core/local_paths.h"
#include "materials/material_library.h"
#include "materials/video_id.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

PublishPlatform platform_of(const Json& data) {
    auto it = data.find("platform");
    if (it == data.end() || it->is_null())
        throw ValidationError("platform is required in a platform task file; use one of bilibili, douyin, "
                              "kuaishou, xiaohongshu, wechat_channels");
    return parse_platform(json_to_text(*it));
}

}  // namespace

const std::array<std::string, 5>& DEFAULT_PLATFORMS() {
    static const std::array<std::string, 5> platforms = [] {
        std::array<std::string, 5> names;
        // The loop runs over ALL_PLATFORMS but fills a fixed array of five, so a sixth platform
        // needs the array size here and in the header raised too.
        for (size_t i = 0; i < ALL_PLATFORMS.size(); ++i) names[i] = to_text(ALL_PLATFORMS[i]);
        return names;
    }();
    return platforms;
}

bool is_platform_task_status(const std::string& status) {
    return std::find(PLATFORM_TASK_STATUSES.begin(), PLATFORM_TASK_STATUSES.end(), status) !=
           PLATFORM_TASK_STATUSES.end();
}

PlatformTask PlatformTask::create(PublishPlatform platform, const std::string& video_id,
                                  const std::string& video_path) {
    PlatformTask task;
    // The id keeps the dot of the video id, unlike the file name: video "1.2" on bilibili gets id
    // "bilibili-1.2" in file "bilibili-1-2.json".
    task.task_id = to_text(platform) + "-" + video_id;
    task.platform = platform;
    task.video_id = video_id;
    task.video_path = video_path;
    task.material_key = video_id;
    return task;
}

Json PlatformTask::to_dict() const {
    Json out{
        {"task_id", task_id},
        {"platform", to_text(platform)},
        {"video_id", video_id},
        {"video_path", video_path},
        {"material_key", material_key},
        {"status", status},
        {"error", error ? Json(*error) : Json(nullptr)},
        {"message", message},
    };
    // An empty account means the default one; leaving the key out reads back as the same empty
    // value in from_dict.
    if (!account.empty()) out["account"] = account;
    if (scheduled_at) out["scheduled_at"] = *scheduled_at;
    return out;
}

PlatformTask PlatformTask::from_dict(const Json& data) {
    if (!data.is_object())
        throw ValidationError(std::string("a platform task must be a JSON object, not ") + data.type_name());
    PlatformTask task;

    task.status = text_field(data, "status", "pending");
    if (!is_platform_task_status(task.status))
        throw ValidationError("unsupported platform task status: " + task.status);

    // Either id can stand in for the other, so a file with only a material key is still accepted.
    // Both are validated after this filling in, which means a file with neither hands an empty id
    // to the check.
    task.video_id = text_field(data, "video_id");
    if (task.video_id.empty()) task.video_id = text_field(data, "material_key");
    task.material_key = text_field(data, "material_key");
    if (task.material_key.empty()) task.material_key = task.video_id;
    materials::validate_video_id(task.video_id);
    materials::validate_video_id(task.material_key);

    task.task_id = text_field(data, "task_id");
    // Built from the platform text as it stands in the file; a missing or unknown platform is
    // refused by platform_of just below, before the task can be returned.
    if (task.task_id.empty()) task.task_id = text_field(data, "platform") + "-" + task.video_id;

    task.platform = platform_of(data);
    // The id names the adapter's files (step logs, screenshots): no separators.
    check_task_id(task.task_id);

    task.video_path = text_field(data, "video_path");
    task.message = text_field(data, "message");
    if (auto it = data.find("error"); it != data.end() && !it->is_null()) task.error = json_to_text(*it);
    if (auto it = data.find("account"); it != data.end() && !it->is_null()) {
        task.account = json_to_text(*it);
        if (!task.account.empty()) validate_account_name(task.account);
    }
    // Null and empty text both count as no schedule, so scheduled_at, when set, is never empty.
    if (auto it = data.find("scheduled_at"); it != data.end() && !it->is_null()) {
        std::string when = json_to_text(*it);
        if (!when.empty()) task.scheduled_at = when;
    }
    return task;
}

PublishTask PlatformTask::to_publish_task(const materials::MaterialLibrary& library) const {
    // The lookup uses the material key, which may differ from the video id, so several videos can
    // share one library entry.
    OrderedJson entry = library.get(material_key);
    Json job{
        {"task_id", task_id},
        {"platform", to_text(platform)},
        {"video_path", video_path},
        {"title", entry["title"].get<std::string>()},
        {"description", entry["description"].get<std::string>()},
        {"tags", entry["tags"].get<std::vector<std::string>>()},
    };
    if (scheduled_at) job["scheduled_at"] = *scheduled_at;
    PublishTask task = PublishTask::from_dict(job);
    // The account is set on the finished task because the job object above does not carry it.
    task.account = account;
    return task;
}

// Folds the adapter's finer statuses into the few texts a task file may hold. A text returned by
// the default branch has to be in PLATFORM_TASK_STATUSES, because from_dict refuses a file with
// any other status.
std::string platform_status_from_result(TaskStatus status) {
    switch (status) {
        case TaskStatus::PUBLISHED:
        case TaskStatus::DRAFTED: return "success";
        case TaskStatus::FAILED:
        case TaskStatus::CANCELLED: return "failed";
        default: return to_text(status);
    }
}

fs::path platform_task_path(const fs::path& root, const std::string& platform, const std::string& video_id) {
    // Parsing and converting back gives the folder and file name the platform's standard text, and
    // both checks come before any path is built from the arguments.
    std::string name = to_text(parse_platform(platform));
    materials::validate_video_id(video_id);
    std::string stem = video_id;
    std::replace(stem.begin(), stem.end(), '.', '-');
    return root / "platforms" / name / "tasks" / path_from_text(name + "-" + stem + ".json");
}

PlatformTask load_platform_task(const fs::path& path) { return PlatformTask::from_dict(read_json_file(path)); }

void write_platform_task(const fs::path& path, const PlatformTask& task) {
    write_file_atomic(path, stored_json_text(task.to_dict()));
}

}  // namespace qc
