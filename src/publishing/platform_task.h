#pragma once
// A platform task file: one video queued for one platform, with the status of
// its last run. Files live in ROOT/platforms/PLATFORM/tasks/PLATFORM-S-E.json.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "core/json_files.h"
#include "core/platform.h"
#include "core/publish_task.h"
#include "core/task_status.h"

namespace qc {

namespace materials {
struct MaterialLibrary;
}

// Plain texts, not TaskStatus values: "success" stands for published or drafted.
inline constexpr std::array<const char*, 5> PLATFORM_TASK_STATUSES = {"pending", "running", "success",
                                                                      "waiting_user", "failed"};

// The five platform text forms in platform order.
const std::array<std::string, 5>& DEFAULT_PLATFORMS();

bool is_platform_task_status(const std::string& status);

struct PlatformTask {
    std::string task_id;
    PublishPlatform platform = PublishPlatform::BILIBILI;
    std::string video_id;
    std::string video_path;
    std::string material_key;
    std::string status = "pending";
    std::optional<std::string> error;
    std::string message;
    // The account whose browser profile publishes; empty: the default account.
    std::string account;
    // When the platform should publish (stored form of a task's
    // scheduled_at); absent: at once, and the file has no such key.
    std::optional<std::string> scheduled_at;

    // A fresh pending task: id PLATFORM-ID, material key = video id.
    static PlatformTask create(PublishPlatform platform, const std::string& video_id, const std::string& video_path);

    // The eight keys, sorted; "error" null when absent; "account" only for a
    // named account; "scheduled_at" only when the task has one.
    Json to_dict() const;

    // Reads a task file's object. Refusals (ValidationError): a status outside
    // PLATFORM_TASK_STATUSES, a video id or material key that is not a video
    // id, a missing or unknown platform, an unsafe task id, an invalid
    // account name (absent, null or empty "account": the default account).
    static PlatformTask from_dict(const Json& data);

    // The publishing job for the adapter: task id, platform and video path
    // (and account) from this task, title, description and tags from the library entry of
    // the material key (KeyNotFoundError when the library lacks it); the
    // schedule, when there is one.
    PublishTask to_publish_task(const materials::MaterialLibrary& library) const;
};

// published, drafted -> "success"; failed, cancelled -> "failed"; the others
// by their own text.
std::string platform_status_from_result(TaskStatus status);

// ROOT/platforms/PLATFORM/tasks/PLATFORM-S-E.json (the id's dot as a hyphen).
// Refuses an unknown platform or an invalid video id (ValidationError).
std::filesystem::path platform_task_path(const std::filesystem::path& root, const std::string& platform,
                                         const std::string& video_id);

// Reads a task file (strict UTF-8 JSON holding an object, then from_dict).
PlatformTask load_platform_task(const std::filesystem::path& path);

// Writes the stored form atomically, creating the folders.
void write_platform_task(const std::filesystem::path& path, const PlatformTask& task);

}  // namespace qc
