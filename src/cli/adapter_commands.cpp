// Handlers of adapter-tables and check-page, and the check of a browser
// adapter's tables that the run commands make before any browser starts.
#include <algorithm>
#include <cstdio>

#include "adapters/adapter_tables.h"
#include "adapters/bilibili_browser.h"
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "publishing/adapter_registry.h"

namespace qc::cli {

namespace fs = std::filesystem;

namespace {

// Text and newline go out in one write, followed by a flush, so each line appears at once even
// when stdout is a pipe or file.
void print(const std::string& text) {
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string source_text(bool from_workspace) { return from_workspace ? "工作区文件" : "内置"; }

// The browser adapter of a platform, made through the registry; an error
// when this build lacks it.
std::unique_ptr<BilibiliBrowserAdapter> checked_browser_adapter(PublishPlatform platform) {
    // A null adapter means the registry has none for this platform; it becomes an error here, so
    // callers can use the returned pointer without a test.
    auto adapter = make_browser_adapter(platform);
    if (!adapter)
        throw Error("the " + browser_adapter_name(platform) + " adapter is not part of this build, so the " +
                    to_text(platform) + " page cannot be checked yet");
    return adapter;
}

// ---- adapter-tables ----

std::string table_value_text(const Json& value) {
    // Strings are put in quotes as they are, without escaping. Other values become one-line JSON,
    // with invalid UTF-8 replaced so that dump() does not throw.
    if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void print_tables(const AdapterTables& tables) {
    std::error_code ec;
    // The error_code overload keeps a failing file check from throwing; such a file is then shown
    // as not existing.
    const bool file_exists = fs::exists(tables.override_file(), ec);
    print(to_text(tables.platform()) + " 适配表，覆盖文件: " + path_text(tables.override_file()) +
          (file_exists ? "" : "（不存在）"));
    for (const auto& name : tables.names()) {
        const Json value = tables.value(name);
        print(name + "  [" + source_text(tables.is_overridden(name)) + "]");
        if (value.is_array()) {
            if (value.empty()) print("    (空)");
            // Array items must be strings; get<std::string>() throws on any other type.
            for (const auto& item : value) print("    " + item.get<std::string>());
        } else {
            print("    " + table_value_text(value));
        }
    }
}

// ---- check-page ----

std::string selector_summary(const Json& table) {
    // Null is handled first because it means that no selector matched. Otherwise the entry equal
    // to chosen supplies the count and visibility: with selectors A and B and chosen B, only B is
    // printed.
    if (table["chosen"].is_null()) return "无匹配";
    for (const auto& entry : table["selectors"]) {
        if (entry["selector"] != table["chosen"]) continue;
        return entry["selector"].get<std::string>() + "  (" + std::to_string(entry["count"].get<int>()) + " 个, " +
               (entry["visible"].get<bool>() ? "可见" : "不可见") + ")";
    }
    return "";
}

// Only platform and status must be present. The other fields are tested with contains() before
// use, since operator[] on a const Json may not be given a missing key. The record can therefore
// be printed even when the check stopped early.
void print_check(const Json& record) {
    print(record["platform"].get<std::string>() + " 页面检查: " + record.value("upload_url", std::string()));
    if (record.contains("url") && !record["url"].is_null()) print("到达地址: " + record["url"].get<std::string>());
    if (record.contains("login")) {
        const Json& login = record["login"];
        print(std::string("登录: ") + (login["logged_in"].get<bool>() ? "已登录" : "未登录") +
              (login["page_redirected"].get<bool>() ? "（登录页）" : ""));
    }
    if (record.contains("tables")) {
        for (const auto& table : record["tables"]) {
            const bool found = !table["chosen"].is_null();
            const bool required = table["required"].get<bool>();
            // A found table gets ✓ whether required or not; a missing one gets ✗ if required and -
            // if optional.
            const char* mark = found ? "✓" : (required ? "✗" : "-");
            std::string line = std::string(mark) + " " + table["name"].get<std::string>() + "  " +
                               selector_summary(table);
            if (table["source"] == "workspace") line += "  [工作区文件]";
            if (required) line += "  [必需]";
            print(line);
        }
    }
    if (record.contains("screenshot") && !record["screenshot"].is_null())
        print("截图: " + record["screenshot"].get<std::string>());
    if (record.contains("video"))
        print(std::string("视频: ") + (record.value("video_handed_over", false) ? "已交给上传页面" : "未能交给上传页面") +
              " (" + record["video"].get<std::string>() + ")");
    if (record.contains("draft_note")) print("注意: " + record["draft_note"].get<std::string>());
    const std::string status = record["status"].get<std::string>();
    if (status == "ok") {
        print("结果: 页面正常，必需的表都找到了元素");
    } else if (status == "login_required") {
        print("结果: 需要登录，请先运行 ensure-logins 或在打开的浏览器中登录后再检查");
    } else if (status == "broken") {
        std::string names;
        // The separator is left out while names is still empty, so tables A and B give "A, B".
        // broken_tables is read only under this status.
        for (const auto& name : record["broken_tables"]) names += (names.empty() ? "" : ", ") + name.get<std::string>();
        print("结果: 这些表在页面上找不到元素: " + names + "。请在工作区覆盖文件中给出新的选择器（见 adapter-tables）");
    } else {
        print("结果: 检查失败: " + record.value("error", std::string()));
    }
}

// Login has its own exit code, so a script can tell "log in and try again" from a failed check.
// Broken tables and any other status share the failure code.
int exit_for_check(const Json& record) {
    const std::string status = record["status"].get<std::string>();
    if (status == "ok") return EXIT_OK;
    if (status == "login_required") return EXIT_WAITING_USER;
    return EXIT_FAILURE;
}

}  // namespace

void check_adapter_tables(const std::string& adapter_name) {
    if (adapter_name == "dry-run") return;
    auto adapter = make_adapter(adapter_name);
    // The adapter is made only to load its tables and is then dropped; what counts is that a
    // loading error surfaces here. Adapters not derived from the browser base give a null cast and
    // are skipped.
    if (auto* browser = dynamic_cast<BilibiliBrowserAdapter*>(adapter.get())) browser->load_tables();
}

int handle_adapter_tables(const CommandOptions& options) {
    // Loaded before the output format is chosen, so text and JSON report the same tables and fail
    // in the same way.
    const AdapterTables tables = AdapterTables::load(parse_platform(options.platform));
    if (!options.json) {
        print_tables(tables);
        return EXIT_OK;
    }
    std::error_code ec;
    Json listed = Json::array();
    for (const auto& name : tables.names())
        listed.push_back({{"name", name},
                          {"source", tables.is_overridden(name) ? "workspace" : "built-in"},
                          {"value", tables.value(name)}});
    emit(Json{{"platform", to_text(tables.platform())},
              {"override_file", path_text(tables.override_file())},
              {"override_file_exists", fs::exists(tables.override_file(), ec)},
              {"workspace_tables", tables.overridden()},
              {"tables", std::move(listed)}},
         options.json);
    return EXIT_OK;
}

int handle_check_page(const CommandOptions& options) {
    const PublishPlatform platform = parse_platform(options.platform);
    const fs::path root = options.root.empty() ? get_local_paths().root : path_from_text(options.root);
    std::error_code ec;
    // Only a root given by the user is tested; the default root is taken as it comes.
    if (!options.root.empty() && !fs::is_directory(root, ec))
        throw ValidationError("workspace root is not a folder: " + options.root);
    // Made before the video is looked at, so a platform without an adapter is reported first.
    auto browser = checked_browser_adapter(platform);
    // The time stamp in the name sets checks made at different times apart, and the platform
    // prefix separates checks of different platforms.
    const fs::path screenshot = get_local_paths(root).evidence / "check-page" /
                                (to_text(platform) + "-" + local_compact_stamp() + ".png");
    // Stays empty when no video was given, and is passed to check_page in that state.
    fs::path video;
    if (!options.video.empty()) {
        video = path_from_text(options.video);
        if (!fs::is_regular_file(video, ec))
            throw ValidationError("video file not found: " + options.video + "; give the path of an existing video");
        // Made absolute so that the path no longer depends on the current directory.
        video = fs::absolute(video, ec);
    }
    const Json record = browser->check_page(root, screenshot, video);
    if (options.json)
        emit(record, true);
    else
        print_check(record);
    // Taken from the record, so the exit code is the same for JSON and text output.
    return exit_for_check(record);
}

}  // namespace qc::cli
