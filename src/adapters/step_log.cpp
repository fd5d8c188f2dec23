#include "adapters/step_log.h"

#include <cstdio>

#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

void append_step_line(const fs::path& log_path, const Json& event) {
    Json line = Json::object();
    line["ts"] = utc_now_iso();
    if (event.is_object())
        for (auto it = event.begin(); it != event.end(); ++it) line[it.key()] = it.value();
    std::string text = native_line_ends(one_line_json(line) + "\n");

    std::error_code ec;
    if (log_path.has_parent_path()) fs::create_directories(log_path.parent_path(), ec);
#ifdef _WIN32
    std::FILE* file = _wfopen(log_path.wstring().c_str(), L"ab");
#else
    std::FILE* file = std::fopen(log_path.c_str(), "ab");
#endif
    if (!file)
        throw FileSystemError("cannot append to the step log " + path_text(log_path) +
                              "; check that the workspace folder is writable");
    // One write call per line keeps lines whole when the runner appends too.
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok)
        throw FileSystemError("cannot append to the step log " + path_text(log_path) +
                              "; check the free space and permissions of the workspace");
}

Json step_record(const std::string& task_id, const std::string& platform, const std::string& event,
                 const std::string& status, const std::string& message, const Json& data) {
    Json record = {{"task_id", task_id}, {"platform", platform}, {"event", event}, {"status", status},
                   {"message", message}};
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it) record[it.key()] = it.value();
    return record;
}

}  // namespace qc
