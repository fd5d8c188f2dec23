// Handlers of `accounts list|add|remove`: a platform's named accounts in the
// default workspace (PUBLISHER_LOCAL_HOME's, the root ensure-logins takes).
#include "adapters/account_profile.h"
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/local_paths.h"
#include "core/platform.h"
#include "publishing/account_registry.h"

namespace qc::cli {

int handle_accounts_list(const CommandOptions& options) {
    std::optional<PublishPlatform> platform;
    // Without a filter the optional stays empty and is passed on that way, so account_entries can
    // tell "no platform given" from a named one.
    if (options.platform_filter) platform = parse_platform(*options.platform_filter);
    emit(account_entries(default_root(), platform), options.json);
    return EXIT_OK;
}

int handle_accounts_add(const CommandOptions& options) {
    // The platform text is parsed before the registry is touched, so a parse error leaves the
    // accounts as they were.
    const PublishPlatform platform = parse_platform(options.platform);
    add_account(default_root(), platform, options.account_name);
    // Read back after add_account, so the output describes the account as registered and not
    // merely the options typed; the status is then added to that same object.
    Json payload = account_entry(default_root(), platform, options.account_name);
    payload["status"] = "ok";
    emit(payload, options.json);
    return EXIT_OK;
}

int handle_accounts_remove(const CommandOptions& options) {
    const PublishPlatform platform = parse_platform(options.platform);
    // The folder returned here is the one named in the message, while profile_dir is worked out
    // again from platform and account name. delete_profile decides both what happens to the folder
    // and which message is shown.
    const auto folder = remove_account(default_root(), platform, options.account_name, options.delete_profile);
    emit(Json{{"status", "ok"},
              {"platform", to_text(platform)},
              {"account", options.account_name},
              {"profile_dir", path_text(account_profile_dir(default_root(), to_text(platform), options.account_name))},
              {"profile_deleted", options.delete_profile},
              {"message", options.delete_profile ? "已删除账号及其浏览器资料（登录已清除）：" + path_text(folder)
                                                 : "已删除账号；浏览器资料保留在 " + path_text(folder) +
                                                       "（再次添加同名账号即可恢复登录，加 --delete-profile 可一并删除）"}},
         options.json);
    return EXIT_OK;
}

}  // namespace qc::cli
