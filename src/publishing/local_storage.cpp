#include "publishing/local_storage.h"

#include <algorithm>

#include <QString>

#include "core/errors.h"
#include "core/text.h"
#include "core/json_lines.h"

namespace qc {

namespace fs = std::filesystem;

LocalStorage::LocalStorage(LocalPaths paths) : paths_(std::move(paths)) { paths_.ensure(); }
LocalStorage::LocalStorage() : LocalStorage(get_local_paths()) {}

fs::path LocalStorage::task_path(const std::string& task_id) const {
    check_task_id(task_id);
    return paths_.tasks / path_from_text(task_id + ".json");
}

fs::path LocalStorage::result_path(const std::string& task_id) const {
    check_task_id(task_id);
    return paths_.results / path_from_text(task_id + ".result.json");
}

fs::path LocalStorage::log_path(const std::string& task_id) const {
    check_task_id(task_id);
    return paths_.logs / path_from_text(task_id + ".jsonl");
}

fs::path LocalStorage::evidence_dir(const std::string& task_id) const {
    check_task_id(task_id);
    fs::path dir = paths_.evidence / path_from_text(task_id);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw FileSystemError("cannot create folder " + path_text(dir) + ": " + ec.message());
    return dir;
}

void LocalStorage::_write_json(const fs::path& path, const Json& data) {
    write_file_atomic(path, stored_json_text(data));
}

fs::path LocalStorage::save_task(PublishTask& task) const {
    fs::path path = task_path(task.task_id);
    task.touch();
    _write_json(path, task.to_dict());
    return path;
}

PublishTask LocalStorage::load_task(const std::string& task_id) const {
    fs::path path = task_path(task_id);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw NotFoundError("task not found: " + task_id);
    return PublishTask::from_dict(read_json_file(path));
}

std::vector<PublishTask> LocalStorage::list_tasks() const {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(paths_.tasks, ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".json") continue;
        files.emplace_back(path_text(entry.path().filename()), entry.path());
    }
    if (ec) throw FileSystemError("cannot list " + path_text(paths_.tasks) + ": " + ec.message());
    // Case-insensitive order: code points of the lower-cased names.
    for (auto& file : files)
        file.first = QString::fromStdString(file.first).toLower().toStdString();
    std::sort(files.begin(), files.end());
    std::vector<PublishTask> tasks;
    tasks.reserve(files.size());
    for (const auto& file : files) tasks.push_back(PublishTask::from_dict(read_json_file(file.second)));
    return tasks;
}

fs::path LocalStorage::save_result(PublishResult& result) const {
    fs::path path = result_path(result.task_id);
    result.result_path = path_text(path);
    _write_json(path, result.to_dict());
    log_event(result.task_id, "result_saved",
              Json{{"platform", to_text(result.platform)},
                   {"status", to_text(result.status)},
                   {"message", result.message},
                   {"result_path", *result.result_path}});
    return path;
}

void LocalStorage::log_event(const std::string& task_id, const std::string& event, const Json& extra) const {
    Json line = Json{{"task_id", task_id}, {"event", event}};
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
    append_jsonl(log_path(task_id), line);
}

}  // namespace qc
