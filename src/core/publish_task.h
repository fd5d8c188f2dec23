#pragma once
// One publishing job for one platform, and its JSON object form.

#include <optional>
#include <string>
#include <vector>

#include "core/json_files.h"
#include "core/platform.h"
#include "core/task_status.h"

namespace qc {

struct PublishTask {
    std::string task_id;
    PublishPlatform platform = PublishPlatform::BILIBILI;
    std::string video_path;
    std::string title;
    std::string description;
    std::vector<std::string> tags;
    std::optional<std::string> cover_path;
    std::string category;
    std::string subcategory;
    PublishMode publish_mode = PublishMode::MANUAL_CONFIRM;
    TaskStatus status = TaskStatus::PENDING;
    std::string created_at;
    std::string updated_at;
    // The named account whose browser profile publishes; empty: the
    // platform's default account.
    std::string account;

    // When the platform should publish, an ISO 8601 local time with its
    // offset ("2026-12-20T18:00:00+08:00"); absent: publish at once.
    std::optional<std::string> scheduled_at;

    // Object with the thirteen keys, and "account" only for a named account
    // (so a default task's record is what it always was); cover_path null
    // when absent. A scheduled task adds "scheduled_at" after "updated_at";
    // an unscheduled one has no such key.
    Json to_dict() const;
    // Builds a task by the record rules: defaults for absent keys, unknown
    // keys dropped, enumerations by exact text form, task id and account
    // name checked (absent, null or empty "account": the default account).
    // ValidationError on bad values; TypeError when `data` is not an object.
    static PublishTask from_dict(const Json& data);
    // Sets updated_at to now.
    void touch();
};

// Refuses ids with "/", "\" or ":", or equal to "." or "..". Empty is allowed.
void check_task_id(const std::string& task_id);

// Tags from a JSON value: a string split at ASCII commas (pieces trimmed,
// empty ones dropped); an array taken element by element as it stands.
std::vector<std::string> tags_from_json(const Json& value);

}  // namespace qc
