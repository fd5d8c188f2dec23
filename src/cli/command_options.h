#pragma once
// The values of one parsed command line; each subcommand reads its own.

#include <optional>
#include <string>
#include <vector>

namespace qc::cli {

struct CommandOptions {
    std::string command;  // the chosen subcommand

    bool json = false;
    bool windows_paths_ok = false;
    std::string adapter = "dry-run";

    // create-task
    std::string platform = "bilibili";
    std::string task_id;
    std::string video;
    std::optional<std::string> cover;
    std::string title;
    std::string description;
    std::vector<std::string> tags;
    std::string category;
    std::string subcategory;
    // "YYYY-MM-DD HH:MM" in local time; absent: publish at once
    std::optional<std::string> schedule;

    // mark
    std::string outcome;
    std::string note;

    // files and folders
    std::string file;
    std::string materials_dir;
    std::optional<std::string> video_id;
    std::string message_file;
    std::string text_file;
    std::optional<int> season;
    bool overwrite = false;
    bool delete_legacy = false;
    std::string root;
    std::string task_file;
    // generate-platform-tasks, ensure-logins, publish: repeated --platform (empty: all)
    std::vector<std::string> platforms;

    // publish
    int parallel = 1;
    bool dry_run = false;

    // --account of create-task, run, run-platform-task, run-platform-queue,
    // ensure-logins and publish (absent: the task's own or the default account)
    std::optional<std::string> account;
    // accounts add / remove
    std::string account_name;
    bool delete_profile = false;
    std::optional<std::string> platform_filter;
};

}  // namespace qc::cli
