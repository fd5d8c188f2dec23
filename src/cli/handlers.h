#pragma once
// Subcommand handlers: each takes the parsed options and returns an exit code.
// Errors that escape a handler are mapped to exit codes by main.

#include <functional>
#include <map>
#include <string>

#include "cli/command_options.h"

namespace qc::cli {

using Handler = std::function<int(const CommandOptions&)>;

// Task commands.
int handle_paths(const CommandOptions& options);
int handle_create_task(const CommandOptions& options);
int handle_validate_task(const CommandOptions& options);
int handle_run(const CommandOptions& options);
int handle_mark(const CommandOptions& options);
int handle_show(const CommandOptions& options);
int handle_list(const CommandOptions& options);

// Workspace, task-file and handoff commands.
int handle_init(const CommandOptions& options);
int handle_validate_json(const CommandOptions& options);
int handle_run_handoff(const CommandOptions& options);

// Materials commands.
int handle_validate_content(const CommandOptions& options);
int handle_validate_materials(const CommandOptions& options);
int handle_update_materials(const CommandOptions& options);
int handle_import_materials(const CommandOptions& options);
int handle_migrate_materials(const CommandOptions& options);

// Platform queue commands.
int handle_scan_videos(const CommandOptions& options);
int handle_generate_platform_tasks(const CommandOptions& options);
int handle_run_platform_task(const CommandOptions& options);
int handle_run_platform_queue(const CommandOptions& options);

// Adapter tables and the page check.
int handle_adapter_tables(const CommandOptions& options);
int handle_check_page(const CommandOptions& options);

// Reads the tables of the named browser adapter (built in, with the
// workspace's override file) so that a malformed override file ends a run
// command with its ValidationError before any task or browser is touched.
// Nothing for adapters without tables.
void check_adapter_tables(const std::string& adapter_name);

// One video to several platforms.
int handle_publish(const CommandOptions& options);

// Login check of the chosen platforms.
int handle_ensure_logins(const CommandOptions& options);

// A platform's accounts: list, add, remove.
int handle_accounts_list(const CommandOptions& options);
int handle_accounts_add(const CommandOptions& options);
int handle_accounts_remove(const CommandOptions& options);

// "bili-20260314-091502": the platform's prefix and the local time.
std::string default_task_id(const std::string& platform = "bilibili");

// Handlers by subcommand name ("gui" is handled by main).
const std::map<std::string, Handler>& handlers();

}  // namespace qc::cli
