/*
 * Turns an argument list into one handler call and one exit code. main has the parser fill a
 * CommandOptions, returns early when parsing alone settled the outcome, and otherwise starts the
 * desktop application or looks the command name up in the handler table. Exceptions thrown after
 * parsing become 2 or 4 through emit_error, which is told whether --json was given.
 */
#include "cli/cli_main.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"
#include "core/errors.h"

namespace qc::cli {

const std::map<std::string, Handler>& handlers() {
    static const std::map<std::string, Handler> table = {
        {"paths", handle_paths},   {"create-task", handle_create_task}, {"validate-task", handle_validate_task},
        {"run", handle_run},       {"mark", handle_mark},               {"show", handle_show},
        {"list", handle_list},
        {"init", handle_init},
        {"validate-json", handle_validate_json},
        {"run-handoff", handle_run_handoff},
        {"validate-content", handle_validate_content},
        {"validate-materials", handle_validate_materials},
        {"update-materials", handle_update_materials},
        {"import-materials", handle_import_materials},
        {"migrate-materials", handle_migrate_materials},
        {"scan-videos", handle_scan_videos},
        {"generate-platform-tasks", handle_generate_platform_tasks},
        {"run-platform-task", handle_run_platform_task},
        {"run-platform-queue", handle_run_platform_queue},
        {"adapter-tables", handle_adapter_tables},
        {"check-page", handle_check_page},
        {"ensure-logins", handle_ensure_logins},
        {"publish", handle_publish},
        {"accounts-list", handle_accounts_list},
        {"accounts-add", handle_accounts_add},
        {"accounts-remove", handle_accounts_remove},
    };
    return table;
}

namespace {

// Parses `args`; on a refused command line prints usage and the reason to
// standard error and returns 2; on --help prints usage and returns 0.
std::optional<int> parse(CLI::App& parser, const std::vector<std::string>& args) {
    // CLI11's vector overload of parse expects the last argument first and consumes the vector
    // from its back: {"show", "--task-id", "x"} goes in as {"x", "--task-id", "show"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        parser.parse(reversed);
    } catch (const CLI::CallForHelp& help) {
        return parser.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return parser.exit(help);
    } catch (const CLI::ParseError& error) {
        // exit prints the message, but its return value is CLI11's own error number, so it is
        // dropped in favour of 2. The help exceptions derive from ParseError and must therefore be
        // caught before it.
        parser.exit(error);
        return EXIT_VALIDATION;
    }
    return std::nullopt;
}

int run_handler(const CommandOptions& options) {
    auto it = handlers().find(options.command);
    if (it == handlers().end())
        throw Error("the subcommand " + options.command + " is not available in this build");
    return it->second(options);
}

}  // namespace

int main(const std::vector<std::string>& args, const GuiLauncher& launch_gui) {
    CommandOptions options;
    // The parser keeps references into options, so options is declared first and outlives it.
    auto parser = build_parser(options);
    if (auto early_exit = parse(*parser, args)) return *early_exit;
    try {
        // "gui" has no table entry, so it must be taken out before run_handler. An empty
        // launch_gui gives 4 without a message.
        if (options.command == "gui") return launch_gui ? launch_gui() : EXIT_FAILURE;
        return run_handler(options);
    } catch (const ValidationError& error) {
        return emit_error(error.what(), options.json, EXIT_VALIDATION);
    } catch (const std::exception& error) {
        return emit_error(describe_error(error), options.json, EXIT_FAILURE);
    }
}

}  // namespace qc::cli
