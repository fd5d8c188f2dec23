#pragma once
// The outcome of one run of one task, and its JSON object form.

#include <optional>
#include <string>
#include <vector>

#include "core/json_files.h"
#include "core/platform.h"
#include "core/task_status.h"

namespace qc {

struct PublishResult {
    std::string task_id;
    PublishPlatform platform = PublishPlatform::BILIBILI;
    TaskStatus status = TaskStatus::PENDING;
    std::string message;
    std::optional<std::string> result_url;
    std::optional<std::string> result_path;
    std::optional<std::string> evidence_dir;
    std::vector<std::string> evidence_paths;
    std::optional<std::string> error;
    std::string created_at;

    PublishResult() = default;
    PublishResult(std::string task_id, PublishPlatform platform, TaskStatus status, std::string message);

    // Object with the ten keys; absent values as null.
    Json to_dict() const;
};

}  // namespace qc
