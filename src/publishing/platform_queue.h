#pragma once
// Per-platform task queues built from a workspace's videos folder and worked
// through with materials from the library. These runs bypass the task store:
// each task file records its own status, so a queue can be run again.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_files.h"

namespace qc {

// One task file per video (ROOT/videos) and platform, videos in id order and
// platforms in the given order (all five when absent or empty). An existing
// file is kept and reported unless `overwrite`. Outcomes:
// {"path", "created", "task"}. An unknown platform raises ValidationError
// when it is first used; a task file that cannot be read stops the call.
std::vector<Json> generate_platform_tasks(const std::filesystem::path& root,
                                          const std::optional<std::vector<std::string>>& platforms = std::nullopt,
                                          bool overwrite = false);

// Runs one task file through the named adapter with the library of
// `materials_dir` and records the outcome in the file. A task whose status is
// "success" is skipped untouched. An invalid library leaves the call before
// the file is touched; errors while building the job or running the adapter
// are recorded as "failed" and do not leave the call. The file is run under
// its lock ("<file>.lock"); while another process runs it: BusyError "task is
// being run by another process: ID".
// `account`, when given, replaces the file's account (empty: the default
// account) and is written into the file. ValidationError for an invalid name.
// Outcome: {"task", "path", "skipped"}.
Json run_platform_task_file(const std::filesystem::path& task_file, const std::filesystem::path& materials_dir,
                            const std::string& adapter_name = "dry-run", bool windows_paths_ok = false,
                            const std::optional<std::string>& account = std::nullopt);

// Runs every task file of ROOT/platforms/PLATFORM/tasks whose status is
// "pending", "waiting_user" or "failed", in case-insensitive file name order,
// with ROOT/materials. Returns the outcomes of the files run; a file another
// process is running alone is skipped with {"skipped": true, "reason": "task
// is being run by another process: ID"}. A missing queue folder raises
// NotFoundError "platform tasks directory not found: <path>"; a queue that
// another process is working through, BusyError "platform queue is being run
// by another process: <folder>". `account`, when given, is the account of
// every task run (as for run_platform_task_file).
std::vector<Json> run_platform_queue(const std::filesystem::path& root, const std::string& platform,
                                     const std::string& adapter_name = "dry-run", bool windows_paths_ok = false,
                                     const std::optional<std::string>& account = std::nullopt);

}  // namespace qc
