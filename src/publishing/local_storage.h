#pragma once
// The file store of tasks, results, event logs and evidence folders.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_lock.h"
#include "core/json_files.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "core/publish_task.h"

namespace qc {

class LocalStorage {
public:
    // Creates all ten workspace folders.
    explicit LocalStorage(LocalPaths paths);
    LocalStorage();

    const LocalPaths& paths() const { return paths_; }

    // tasks/ID.json, results/ID.result.json, logs/ID.jsonl. Each refuses an
    // unsafe id (ValidationError) before touching any file.
    std::filesystem::path task_path(const std::string& task_id) const;
    std::filesystem::path result_path(const std::string& task_id) const;
    std::filesystem::path log_path(const std::string& task_id) const;
    // evidence/ID, created with parents.
    std::filesystem::path evidence_dir(const std::string& task_id) const;

    // tasks/ID.json.lock: the lock every change of the task's records is made
    // under (the ".lock" name is never read as a record).
    std::filesystem::path task_lock_path(const std::string& task_id) const;
    // Takes the task's lock, waiting up to `patience` while another process
    // holds it; BusyError "task is being run by another process: ID" when it
    // stays held.
    FileLock lock_task(const std::string& task_id,
                       std::chrono::milliseconds patience = std::chrono::milliseconds(0)) const;

    // Touches and writes the task atomically; returns its path.
    std::filesystem::path save_task(PublishTask& task) const;
    // NotFoundError "task not found: ID" when not stored. A file whose inner
    // task_id is not ID (a copied or foreign file) is refused with a
    // ValidationError naming both, so it can never stand for another task.
    PublishTask load_task(const std::string& task_id) const;
    // Every tasks/*.json, by case-insensitive file name, each checked like
    // load_task.
    std::vector<PublishTask> list_tasks() const;
    // Sets result_path, writes the result, logs "result_saved"; returns the path.
    std::filesystem::path save_result(PublishResult& result) const;
    // The first half of save_result: sets result_path and writes the result.
    std::filesystem::path write_result(PublishResult& result) const;
    // The second half: logs "result_saved" for a written result.
    void log_result_saved(const PublishResult& result) const;
    // Appends {"task_id", "event", ...extra} to the task's log.
    void log_event(const std::string& task_id, const std::string& event, const Json& extra = Json::object()) const;

    // Stored form, atomically (a temporary file of its own, then rename).
    static void _write_json(const std::filesystem::path& path, const Json& data);

private:
    LocalPaths paths_;
};

}  // namespace qc
