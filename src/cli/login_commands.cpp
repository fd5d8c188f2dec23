// Handler of ensure-logins: one platform after the other, each through its
// browser adapter's login-only check, then a summary.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "adapters/bilibili_browser.h"
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/account_name.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/platform.h"
#include "core/process_stop.h"
#include "publishing/adapter_registry.h"

namespace qc::cli {

namespace {

const std::string RULE(60, '=');

// std::endl flushes each line, so the user can read which platform is being checked while its
// browser is still open and the check has not returned.
void say(const std::string& line) { std::cout << line << std::endl; }

// The chosen platforms in platform order, each once.
std::vector<PublishPlatform> chosen_platforms(const std::vector<std::string>& named) {
    // The loop runs over ALL_PLATFORMS and not over the names, which gives the fixed order and
    // drops duplicates. An empty list selects every platform; a name that equals no platform's
    // text selects nothing.
    std::vector<PublishPlatform> chosen;
    for (PublishPlatform platform : ALL_PLATFORMS)
        if (named.empty() || std::find(named.begin(), named.end(), to_text(platform)) != named.end())
            chosen.push_back(platform);
    return chosen;
}

// Builds a record in the form print_summary reads: the status is not "ok", so it counts as not
// logged in, and the error text becomes the detail column.
Json unchecked_record(PublishPlatform platform, const std::string& error) {
    return {{"platform", to_text(platform)}, {"status", "failed"}, {"error", error}};
}

// The login-only record of one platform. A platform whose browser adapter
// is not part of this build is reported as not checked, never as logged in.
Json check_platform(PublishPlatform platform, const std::filesystem::path& root, const std::string& account,
                    CancellationToken& stop) {
    // Tested before the adapter is made, so no browser opens after a stop. The platform still gets
    // a record, which keeps the total equal to the number of platforms chosen.
    if (stop.is_cancelled()) return unchecked_record(platform, "CancelledError: 登录检查已被中止，未打开浏览器");
    std::unique_ptr<BilibiliBrowserAdapter> adapter = make_browser_adapter(platform);
    if (!adapter)
        return unchecked_record(platform, "UnavailableAdapterError: 此版本尚未包含浏览器适配器 " +
                                              browser_adapter_name(platform) + "，无法检查" + display_name(platform) +
                                              "的登录状态");
    // Must come before ensure_login_only, the call that may wait for a user. The token belongs to
    // handle_ensure_logins and outlives the adapter, which is destroyed on return from here.
    adapter->set_cancellation(&stop);
    return adapter->ensure_login_only(root, account);
}

void print_banner() {
    say(RULE);
    say("  多平台登录状态检查");
    say("  逐个打开浏览器检测登录态，未登录则等待扫码");
    say(RULE);
    say("");
}

void print_summary(const Json& records, int ok_count) {
    say(RULE);
    say("  登录状态汇总");
    say(RULE);
    for (const Json& record : records) {
        const std::string status = record.value("status", "");
        std::string detail;
        // A message wins over an error, and with neither the detail stays empty. The is_string
        // tests matter because converting another JSON type to std::string throws.
        if (record.contains("message") && record["message"].is_string()) detail = record["message"];
        else if (record.contains("error") && record["error"].is_string()) detail = record["error"];
        say(std::string("  ") + (status == "ok" ? "✓" : "✗") + "  " + pad_right(record.value("display_name", ""), 6) +
            "  " + pad_right(status, 16) + "  " + detail);
    }
    say("");
    say("  " + std::to_string(ok_count) + "/" + std::to_string(records.size()) + " 个平台已登录");
    say("");
}

}  // namespace

int handle_ensure_logins(const CommandOptions& options) {
    const std::filesystem::path root = path_from_text(options.root);
    std::error_code ec;
    // With the error code argument is_directory returns false instead of throwing, so a path that
    // cannot be examined also ends in this message.
    if (!std::filesystem::is_directory(root, ec))
        return emit_error("workspace root not found: " + options.root, options.json, EXIT_VALIDATION);
    const std::string account = options.account.value_or("");
    // Empty text means the default account, which validate_account_name would refuse as empty, so
    // only a given name is checked.
    if (!account.empty()) validate_account_name(account);

    // A stop request (the desktop page ending its login child, Ctrl+C) closes
    // the open browser and skips the platforms not yet checked.
    CancellationToken stop;
    // Declared after the token, so it is destroyed before the token it was given.
    StopRequestWatch watch(stop);

    print_banner();
    Json records = Json::array();
    for (PublishPlatform platform : chosen_platforms(options.platforms)) {
        say("[" + display_name(platform) + "] 检查登录状态...");
        Json record = check_platform(platform, root, account, stop);
        // Added here so that records from an adapter and from unchecked_record both carry the name
        // print_summary prints.
        record["display_name"] = display_name(platform);
        records.push_back(record);
        say("");
    }

    const auto ok_count = static_cast<int>(std::count_if(
        records.begin(), records.end(), [](const Json& record) { return record.value("status", "") == "ok"; }));
    print_summary(records, ok_count);

    const int total = static_cast<int>(records.size());
    // need_login covers everything that is not "ok", failed and skipped checks included: 5 records
    // with 3 ok give need_login 2 and the waiting-user exit code.
    emit(Json{{"total", total}, {"ok", ok_count}, {"need_login", total - ok_count}, {"platforms", records}},
         options.json);
    return ok_count == total ? EXIT_OK : EXIT_WAITING_USER;
}

}  // namespace qc::cli
