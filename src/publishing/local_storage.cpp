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

fs::path LocalStorage::task_lock_path(const std::string& task_id) const {
    check_task_id(task_id);
    return paths_.tasks / path_from_text(task_id + ".json.lock");
}

FileLock LocalStorage::lock_task(const std::string& task_id, std::chrono::milliseconds patience) const {
    std::optional<FileLock> lock = FileLock::acquire_within(task_lock_path(task_id), patience);
    if (!lock) throw BusyError("task is being run by another process: " + task_id);
    return std::move(*lock);
}

namespace {

// Reads tasks/<file> and checks that it holds the task the file is named after.
PublishTask read_stored_task(const fs::path& file, const std::string& task_id) {
    PublishTask task = PublishTask::from_dict(read_json_file(file));
    if (task.task_id != task_id)
        throw ValidationError(path_text(file) + ": task file of \"" + task_id + "\" holds task_id \"" +
                              task.task_id + "\"; a task file must hold the task it is named after");
    return task;
}

}  // namespace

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
    return read_stored_task(path, task_id);
}

std::vector<PublishTask> LocalStorage::list_tasks() const {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    fs::directory_iterator entries(paths_.tasks, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        std::error_code type_ec;
        if (!entries->is_regular_file(type_ec) || entries->path().extension() != ".json") continue;
        files.emplace_back(path_text(entries->path().filename()), entries->path());
    }
    if (ec) throw FileSystemError("cannot list " + path_text(paths_.tasks) + ": " + ec.message());
    // Case-insensitive order: code points of the lower-cased names.
    for (auto& file : files)
        file.first = QString::fromStdString(file.first).toLower().toStdString();
    std::sort(files.begin(), files.end());
    std::vector<PublishTask> tasks;
    tasks.reserve(files.size());
    for (const auto& file : files)
        tasks.push_back(read_stored_task(file.second, path_text(file.second.stem())));
    return tasks;
}

fs::path LocalStorage::save_result(PublishResult& result) const {
    fs::path path = write_result(result);
    log_result_saved(result);
    return path;
}

fs::path LocalStorage::write_result(PublishResult& result) const {
    fs::path path = result_path(result.task_id);
    result.result_path = path_text(path);
    _write_json(path, result.to_dict());
    return path;
}

void LocalStorage::log_result_saved(const PublishResult& result) const {
    log_event(result.task_id, "result_saved",
              Json{{"platform", to_text(result.platform)},
                   {"status", to_text(result.status)},
                   {"message", result.message},
                   {"result_path", result.result_path.value_or("")}});
}

void LocalStorage::log_event(const std::string& task_id, const std::string& event, const Json& extra) const {
    Json line = Json{{"task_id", task_id}, {"event", event}};
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
    append_jsonl(log_path(task_id), line);
}

}  // namespace qc
