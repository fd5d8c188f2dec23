/*
 * Keeps one number in the desktop settings file and puts up with whatever else the file holds.
 * Loading turns every bad content it detects into the default plus a text for the user, while
 * saving reads the file first so that other keys survive.
 */
#include "gui/pages/publish/parallel_setting.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/errors.h"
#include "core/json_files.h"
#include "core/local_paths.h"

namespace qc::gui {

namespace {

constexpr const char* PARALLEL_KEY = "publish_parallel";

std::string out_of_range_problem(const std::filesystem::path& file) {
    return path_text(file) + " 中的 " + PARALLEL_KEY + " 不是 1 到 5 的整数，已按 1 处理；在发布页重新选择即可改正";
}

}  // namespace

std::filesystem::path desktop_settings_path(const std::filesystem::path& root) {
    return get_local_paths(root).config / "desktop.json";
}

ParallelSetting load_parallel_setting(const std::filesystem::path& root) {
    const std::filesystem::path file = desktop_settings_path(root);
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return {};
    Json data;
    try {
        data = read_json_file(file);
    } catch (const std::exception& error) {
        return {PARALLEL_DEFAULT, "无法读取 " + path_text(file) + "（" + describe_error(error) +
                                      "），同时发布的平台数按 1 处理；在发布页重新选择即可重写该文件"};
    }
    if (!data.is_object() || !data.contains(PARALLEL_KEY)) return {};
    const Json& value = data[PARALLEL_KEY];
    // A fraction or a number written as text is refused, not converted.
    if (!value.is_number_integer()) return {PARALLEL_DEFAULT, out_of_range_problem(file)};
    const long long count = value.get<long long>();
    // The range is tested on the wide type before narrowing; 4294967298 cast to a 32-bit int would
    // become 2 and pass.
    if (count < PARALLEL_MIN || count > PARALLEL_MAX) return {PARALLEL_DEFAULT, out_of_range_problem(file)};
    return {static_cast<int>(count), ""};
}

void save_parallel_setting(const std::filesystem::path& root, int value) {
    const std::filesystem::path file = desktop_settings_path(root);
    Json data = Json::object();
    try {
        std::error_code missing;
        if (std::filesystem::exists(file, missing)) data = read_json_file(file);
    } catch (const std::exception&) {
        data = Json::object();  // unreadable: replaced by a whole new file
    }
    // A readable file whose top level is a list, say, cannot take a key, so it is replaced as
    // well.
    if (!data.is_object()) data = Json::object();
    // Out-of-range input is stored at the nearest limit: 9 becomes 5 and 0 becomes 1.
    data[PARALLEL_KEY] = std::clamp(value, PARALLEL_MIN, PARALLEL_MAX);
    write_file_atomic(file, stored_json_text(data));
}

}  // namespace qc::gui
