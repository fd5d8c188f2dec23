#pragma once
// The outcome of publishing one video to several platforms: one entry per
// platform in platform order, and the counts the command line reports.

#include <optional>
#include <string>
#include <vector>

#include "core/json_files.h"
#include "core/platform.h"
#include "core/task_status.h"

namespace qc {

struct PlatformOutcome {
    PublishPlatform platform = PublishPlatform::BILIBILI;
    // The named account whose profile the run used; none: the default profile.
    std::optional<std::string> account;
    std::string task_id;
    // `pending` when the run never began (the publish was stopped first).
    TaskStatus status = TaskStatus::PENDING;
    std::string message;
    std::optional<std::string> error;
    double elapsed_s = 0.0;
    std::optional<std::string> result_path;

    // {platform, account, task_id, status, message, error, elapsed_s (one
    // decimal), result_path}; absent values as null.
    Json to_json() const;
};

struct PublishSummary {
    std::vector<PlatformOutcome> platforms;

    int total() const;
    // Ended published or drafted.
    int published() const;
    // Ended waiting for the user (a login, a question).
    int waiting_user() const;
    // Everything else: failed, cancelled, or never run because of a stop.
    int failed() const;

    // {total, published, waiting_user, failed, platforms}.
    Json to_json() const;
};

}  // namespace qc
