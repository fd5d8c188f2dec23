#include "publishing/platform_queue.h"

#include <algorithm>

#include <QString>

#include "core/account_name.h"
#include "core/errors.h"
#include "core/file_lock.h"
#include "core/local_paths.h"
#include "materials/material_library.h"
#include "publishing/adapter_registry.h"
#include "publishing/material_library_cache.h"
#include "publishing/platform_task.h"
#include "publishing/video_scan.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr const char* RUNNING_MESSAGE = "任务执行中。";
constexpr const char* FAILED_MESSAGE = "任务执行失败。";

Json run_outcome(const PlatformTask& task, const fs::path& path, bool skipped) {
    return Json{{"task", task.to_dict()}, {"path", path_text(path)}, {"skipped", skipped}};
}

std::string busy_message(const PlatformTask& task) { return "task is being run by another process: " + task.task_id; }

// The lock of one task file ("<file>.lock" beside it; never read as a task).
std::optional<FileLock> try_lock_task_file(const fs::path& task_file) {
    fs::path lock_file = task_file;
    lock_file += ".lock";
    return FileLock::try_acquire(lock_file);
}

// Builds the job and runs it; every error becomes a failed task.
void run_and_record(PlatformTask& task, const materials::MaterialLibrary& library, const std::string& adapter_name,
                    bool windows_paths_ok) {
    try {
        PublishTask job = task.to_publish_task(library);
        PublishResult result = make_adapter(adapter_name)->run(job, windows_paths_ok);
        task.status = platform_status_from_result(result.status);
        task.error = result.error;
        task.message = result.message;
    } catch (const std::exception& error) {
        task.status = "failed";
        task.error = describe_error(error);
        task.message = FAILED_MESSAGE;
    }
}

// Runs a loaded task file; the library is read and validated only when the
// task is to run, and its failure leaves the task file untouched.
Json run_loaded_task(PlatformTask task, const fs::path& task_file, MaterialLibraryCache& library,
                     const std::string& adapter_name, bool windows_paths_ok,
                     const std::optional<std::string>& account) {
    if (task.status == "success") return run_outcome(task, task_file, true);
    const materials::MaterialLibrary& materials = library.current();

    if (account) task.account = *account;
    task.status = "running";
    task.error.reset();
    task.message = RUNNING_MESSAGE;
    write_platform_task(task_file, task);

    run_and_record(task, materials, adapter_name, windows_paths_ok);
    write_platform_task(task_file, task);
    return run_outcome(task, task_file, false);
}

bool is_queued(const std::string& status) {
    return status == "pending" || status == "waiting_user" || status == "failed";
}

// The *.json files directly in `folder`, by case-insensitive file name.
std::vector<fs::path> queue_files(const fs::path& folder) {
    std::vector<std::pair<QString, fs::path>> files;
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::directory_entry& entry = *entries;
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec) || entry.path().extension() != ".json") continue;
        files.emplace_back(QString::fromStdString(path_text(entry.path().filename())).toLower(), entry.path());
    }
    if (ec) throw FileSystemError("cannot list " + path_text(folder) + ": " + ec.message());
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;
    });
    std::vector<fs::path> paths;
    paths.reserve(files.size());
    for (auto& file : files) paths.push_back(std::move(file.second));
    return paths;
}

}  // namespace

std::vector<Json> generate_platform_tasks(const fs::path& root, const std::optional<std::vector<std::string>>& platforms,
                                          bool overwrite) {
    std::vector<Json> videos = scan_videos(root / "videos");
    std::vector<std::string> chosen = platforms && !platforms->empty()
                                          ? *platforms
                                          : std::vector<std::string>(DEFAULT_PLATFORMS().begin(), DEFAULT_PLATFORMS().end());
    std::vector<Json> outcomes;
    outcomes.reserve(videos.size() * chosen.size());
    for (const Json& video : videos) {
        const std::string video_id = video["video_id"].get<std::string>();
        for (const std::string& platform : chosen) {
            fs::path path = platform_task_path(root, platform, video_id);
            std::error_code ec;
            if (!overwrite && fs::exists(path, ec)) {
                outcomes.push_back(Json{{"path", path_text(path)}, {"created", false},
                                        {"task", load_platform_task(path).to_dict()}});
                continue;
            }
            PlatformTask task =
                PlatformTask::create(parse_platform(platform), video_id, video["video_path"].get<std::string>());
            write_platform_task(path, task);
            outcomes.push_back(Json{{"path", path_text(path)}, {"created", true}, {"task", task.to_dict()}});
        }
    }
    return outcomes;
}

Json run_platform_task_file(const fs::path& task_file, const fs::path& materials_dir, const std::string& adapter_name,
                            bool windows_paths_ok, const std::optional<std::string>& account) {
    if (account && !account->empty()) validate_account_name(*account);
    PlatformTask task = load_platform_task(task_file);
    std::optional<FileLock> lock = try_lock_task_file(task_file);
    if (!lock) throw BusyError(busy_message(task));
    MaterialLibraryCache library(materials_dir);
    // Read again under the lock: the run that held it may have changed it.
    return run_loaded_task(load_platform_task(task_file), task_file, library, adapter_name, windows_paths_ok,
                           account);
}

std::vector<Json> run_platform_queue(const fs::path& root, const std::string& platform,
                                     const std::string& adapter_name, bool windows_paths_ok,
                                     const std::optional<std::string>& account) {
    if (account && !account->empty()) validate_account_name(*account);
    fs::path folder = root / "platforms" / to_text(parse_platform(platform)) / "tasks";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw NotFoundError("platform tasks directory not found: " + path_text(folder));

    // One runner per queue: a second one would run again the waiting and
    // failed tasks the first has just finished, and both would drive the
    // platform's one browser profile.
    std::optional<FileLock> queue_lock = FileLock::try_acquire(folder / "queue.lock");
    if (!queue_lock) throw BusyError("platform queue is being run by another process: " + path_text(folder));

    // Each task sees the materials as they are when it starts; the folder is
    // read again only after it changed.
    MaterialLibraryCache library(root / "materials");
    std::vector<Json> outcomes;
    for (const fs::path& file : queue_files(folder)) {
        PlatformTask task = load_platform_task(file);
        if (!is_queued(task.status)) continue;
        std::optional<FileLock> lock = try_lock_task_file(file);
        if (!lock) {  // run alone (run-platform-task) by another process right now
            Json outcome = run_outcome(task, file, true);
            outcome["reason"] = busy_message(task);
            outcomes.push_back(std::move(outcome));
            continue;
        }
        task = load_platform_task(file);  // as the run that held the lock left it
        if (!is_queued(task.status)) continue;
        outcomes.push_back(
            run_loaded_task(std::move(task), file, library, adapter_name, windows_paths_ok, account));
    }
    return outcomes;
}

}  // namespace qc
