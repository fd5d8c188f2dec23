#pragma once
// The file store of tasks, results, event logs and evidence folders.

#include <filesystem>
#include <string>
#include <vector>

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

    // Touches and writes the task atomically; returns its path.
    std::filesystem::path save_task(PublishTask& task) const;
    // NotFoundError "task not found: ID" when not stored.
    PublishTask load_task(const std::string& task_id) const;
    // Every tasks/*.json, by case-insensitive file name.
    std::vector<PublishTask> list_tasks() const;
    // Sets result_path, writes the result, logs "result_saved"; returns the path.
    std::filesystem::path save_result(PublishResult& result) const;
    // Appends {"task_id", "event", ...extra} to the task's log.
    void log_event(const std::string& task_id, const std::string& event, const Json& extra = Json::object()) const;

    // Stored form, atomically (<target>.tmp then rename).
    static void _write_json(const std::filesystem::path& path, const Json& data);

private:
    LocalPaths paths_;
};

}  // namespace qc
