#pragma once
// One video to several platforms: the request, the task each platform gets,
// and the checks that run before any browser starts.

#include <optional>
#include <string>
#include <vector>

#include "core/json_files.h"
#include "core/platform.h"
#include "publishing/local_storage.h"

namespace qc {

// What the user asks to publish. Options that shape a single platform's task
// (a schedule, an account) join here and reach the payload in plan_publish.
struct PublishRequest {
    std::string video_path;
    std::string title;
    std::string description;
    std::vector<std::string> tags;
    std::optional<std::string> cover_path;
    // Empty: all five platforms.
    std::vector<PublishPlatform> platforms;
    // Every platform through the dry-run adapter: checks, opens no browser.
    bool dry_run = false;
    bool windows_paths_ok = false;
    // The account that publishes on every chosen platform; empty: each
    // platform's default account.
    std::string account;
    // The stored form of the chosen time ("2026-12-20T18:00:00+08:00");
    // absent: publish at once.
    std::optional<std::string> scheduled_at;
};

// The task of one platform, before it is stored.
struct PlannedTask {
    PublishPlatform platform = PublishPlatform::BILIBILI;
    std::string task_id;
    std::string adapter_name;
    // The browser profile the run uses; two runs with the same key never run
    // at once (the browser refuses a profile that is already open).
    std::string profile_key;
    // The account whose profile publishes; empty: the default account.
    std::string account;
    Json payload;
};

// The chosen platforms in platform order, each once (empty: all five).
std::vector<PublishPlatform> platforms_in_order(const std::vector<PublishPlatform>& chosen);

// "gui-<platform>-<seconds since the epoch>", the desktop's task id.
std::string publish_task_id(PublishPlatform platform, long long epoch_seconds);

// The key of the browser profile that `account` (empty: the default account)
// publishes with on `platform`: "douyin", "douyin@小号".
std::string profile_key(PublishPlatform platform, const std::string& account);

// One task per chosen platform, in platform order. Ids are made from
// `epoch_seconds`; a platform whose id is already stored takes the next free
// second, so an earlier publish is never overwritten.
std::vector<PlannedTask> plan_publish(const PublishRequest& request, const LocalStorage& storage,
                                      long long epoch_seconds);

// Checks every planned task with its adapter's own checks, before anything
// is stored or started. ValidationError (the first fault found) otherwise.
void validate_plan(const std::vector<PlannedTask>& plan, bool windows_paths_ok);

}  // namespace qc
