/*
 * Declares the whole command-line grammar as CLI11 subcommands whose options write straight into
 * one shared CommandOptions. build_parser creates the root parser and passes it through the add_
 * functions, which describe their commands with the chainable Subcommand helper. Nothing is
 * executed here: parsing fills the bound fields, and the callback of the chosen subcommand stores
 * the name under which its handler is later looked up. Several subcommands bind the same field,
 * which works because one command line selects one command.
 */
#include "cli/command_table.h"

#include "core/platform.h"
#include "publishing/adapter_registry.h"

namespace qc::cli {

// Derived from ALL_PLATFORMS on each call, so a platform added there is accepted by the --platform
// options without a change in this table.
std::vector<std::string> platform_choices() {
    std::vector<std::string> choices;
    for (auto platform : ALL_PLATFORMS) choices.push_back(to_text(platform));
    return choices;
}

std::vector<std::string> adapter_choices() { return adapter_names(); }

namespace {

// Builds one subcommand and keeps the options struct in reach.
class Subcommand {
public:
    // The callback runs only if this subcommand was selected. It copies name but refers to
    // options, and it does not capture this, so a Subcommand may be a temporary that dies at the
    // end of its statement while the parent parser keeps the CLI::App alive. The name must match a
    // key of handlers(), except for "gui".
    Subcommand(CLI::App& parent, CommandOptions& options, const std::string& name, const std::string& help)
        : app_(parent.add_subcommand(name, help)), options_(options) {
        app_->callback([&options, name] { options.command = name; });
    }

    // Subcommands that do not call this refuse --json. The shared field then stays false, and main
    // reports their errors in the plain form.
    Subcommand& json() {
        app_->add_flag("--json", options_.json, "print JSON output");
        return *this;
    }
    Subcommand& windows_paths_ok() {
        app_->add_flag("--windows-paths-ok", options_.windows_paths_ok,
                       "accept Windows absolute paths on other systems without checking them");
        return *this;
    }
    // The check refuses an unknown adapter while parsing, before a handler runs.
    // capture_default_str copies the value the field holds at this moment, "dry-run", into the
    // help text, so a command given no --adapter uses the dry run.
    Subcommand& adapter() {
        app_->add_option("--adapter", options_.adapter, "publishing adapter")
            ->check(CLI::IsMember(adapter_choices()))
            ->capture_default_str();
        return *this;
    }
    // Hands back the CLI11 option rather than *this, so a caller can add required(), a check or a
    // default to it. That ends the Subcommand chain, which is why commands needing such extras are
    // built through a named variable. A name without leading dashes would declare a positional
    // argument.
    CLI::Option* text(const std::string& name, std::string& target, const std::string& help = {}) {
        return app_->add_option(name, target, help);
    }
    // A missing option is a parse error, so handlers of these commands can rely on its having been
    // given. An explicitly empty value is not ruled out here.
    Subcommand& required(const std::string& name, std::string& target, const std::string& help = {}) {
        text(name, target, help)->required();
        return *this;
    }
    // When the option is left out, target keeps its initial value from CommandOptions, an empty
    // string for the fields bound this way. Omitted and given as empty therefore look the same to
    // a handler.
    Subcommand& optional(const std::string& name, std::string& target, const std::string& help = {}) {
        text(name, target, help);
        return *this;
    }
    // --account NAME: the account whose browser profile is used.
    Subcommand& account(const std::string& help) {
        // The target is a std::optional, so an omitted --account stays distinguishable from a
        // given one and the handler can fall back to another account.
        app_->add_option("--account", options_.account, help);
        return *this;
    }
    Subcommand& flag(const std::string& name, bool& target, const std::string& help) {
        app_->add_flag(name, target, help);
        return *this;
    }
    // --platform repeated any number of times.
    Subcommand& platform_list(const std::string& help) {
        // TakeAll keeps the value of each occurrence in command-line order, where a single-value
        // option would otherwise refuse the second one. Each value is checked against the platform
        // names by itself. With no occurrence the vector stays empty.
        app_->add_option("--platform", options_.platforms, help)
            ->check(CLI::IsMember(platform_choices()))
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        return *this;
    }
    CLI::App* app() { return app_; }

private:
    CLI::App* app_;
    CommandOptions& options_;
};

// Commands without special options are written as one chained temporary; the others use a named
// Subcommand so that raw CLI11 options can be added between the chained calls.
void add_task_commands(CLI::App& app, CommandOptions& o) {
    Subcommand(app, o, "init", "create local directories and default config").json();
    Subcommand(app, o, "paths", "show local storage paths").json();

    Subcommand create(app, o, "create-task", "create a local platform task");
    // Not required: without it the field keeps "bilibili" from CommandOptions, and
    // capture_default_str shows that default in the help.
    create.text("--platform", o.platform, "target platform")->check(CLI::IsMember(platform_choices()))->capture_default_str();
    create.optional("--task-id", o.task_id, "task id (default: platform prefix and local time)");
    create.required("--video", o.video, "local video path").required("--title", o.title, "title");
    create.app()->add_option("--cover", o.cover, "local cover image path");
    create.optional("--description", o.description, "description");
    // Repeating the option builds the list: --tag a --tag b gives {"a", "b"}.
    create.app()
        ->add_option("--tag", o.tags, "tag; repeat for more tags")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    create.optional("--category", o.category, "category").optional("--subcategory", o.subcategory, "subcategory");
    create.account("account whose browser profile publishes (default: the platform's default account)");
    // The value is stored as text. Neither its format nor the platform's window is checked during
    // parsing.
    create.app()->add_option("--schedule", o.schedule,
                             "publish at this local time, \"YYYY-MM-DD HH:MM\" (within the platform's window)");
    create.json();

    Subcommand(app, o, "validate-task", "validate a stored task")
        .required("--task-id", o.task_id, "stored task id")
        .windows_paths_ok()
        .json();
}

// The three validate commands take their file or folder as a positional argument, while the
// commands that change material files name theirs with required options. Both forms of the folder
// end up in o.materials_dir.
void add_material_commands(CLI::App& app, CommandOptions& o) {
    Subcommand validate_json(app, o, "validate-json", "validate a task JSON file");
    validate_json.app()->add_option("file", o.file, "task JSON file")->required();
    validate_json.windows_paths_ok().json();

    Subcommand validate_content(app, o, "validate-content", "validate a video metadata series JSON file");
    validate_content.app()->add_option("file", o.file, "series metadata JSON file")->required();
    validate_content.json();

    Subcommand validate_materials(app, o, "validate-materials", "validate shared titles/desc/tags material JSON files");
    validate_materials.app()->add_option("materials_dir", o.materials_dir, "materials folder")->required();
    // Bound to a std::optional, so leaving it out means no single video was picked, which differs
    // from an empty id.
    validate_materials.app()->add_option("--video-id", o.video_id, "check one video id, e.g. 1.2");
    validate_materials.json();

    Subcommand(app, o, "update-materials", "apply a 【内容更新】 message to shared material JSON files")
        .required("--materials-dir", o.materials_dir, "materials folder")
        .required("--message-file", o.message_file, "file containing the 【内容更新】 message")
        .json();

    // --season writes to a std::optional<int>: text that is no integer is refused while parsing,
    // and an omitted season stays empty instead of turning into 0.
    Subcommand import(app, o, "import-materials", "import formatted season text to per-episode material files");
    import.required("--materials-dir", o.materials_dir, "materials folder")
        .required("--text-file", o.text_file, "file containing formatted season text (第X集/标题/简介/话题)");
    import.app()->add_option("--season", o.season, "season number (auto-detected from text if omitted)");
    import.flag("--overwrite", o.overwrite, "overwrite existing episode files").json();

    Subcommand(app, o, "migrate-materials", "migrate legacy 3-file format (titles/desc/tags.json) to per-episode files")
        .required("--materials-dir", o.materials_dir, "materials folder")
        .flag("--delete-legacy", o.delete_legacy, "delete old titles.json/desc.json/tags.json after migration")
        .json();
}

// Two different fields serve --platform here. generate-platform-tasks collects a list in
// o.platforms, whereas run-platform-queue takes exactly one value in o.platform.
void add_queue_commands(CLI::App& app, CommandOptions& o) {
    Subcommand(app, o, "scan-videos", "scan workspace videos named <season>.<episode>.mp4")
        .required("--root", o.root, "workspace root")
        .json();

    Subcommand(app, o, "generate-platform-tasks", "generate per-platform task JSON files for scanned videos")
        .required("--root", o.root, "workspace root")
        .platform_list("platform(s); default=all")
        .flag("--overwrite", o.overwrite, "overwrite existing platform task files")
        .json();

    Subcommand(app, o, "run-platform-task", "run one generated platform task JSON file")
        .required("--task-file", o.task_file, "platform task JSON file")
        .required("--materials-dir", o.materials_dir, "materials folder")
        .adapter()
        .windows_paths_ok()
        .account("account whose browser profile publishes (replaces the file's account)")
        .json();

    Subcommand queue(app, o, "run-platform-queue", "run pending tasks for one platform");
    queue.required("--root", o.root, "workspace root");
    // required() keeps the "bilibili" default of the shared field from silently choosing the queue
    // to run.
    queue.text("--platform", o.platform, "platform")->required()->check(CLI::IsMember(platform_choices()));
    queue.adapter().windows_paths_ok();
    queue.account("account whose browser profile publishes every task (replaces the files' accounts)").json();
}

void add_run_commands(CLI::App& app, CommandOptions& o) {
    Subcommand(app, o, "run", "run a stored task")
        .required("--task-id", o.task_id, "stored task id")
        .adapter()
        .windows_paths_ok()
        .account("account whose browser profile publishes (replaces the task's account)")
        .json();

    Subcommand(app, o, "ensure-logins", "check login status for each platform; scan QR if needed")
        .required("--root", o.root, "workspace root (e.g. D:\\Tarrowfield)")
        .platform_list("specific platform(s); default=all")
        .account("account to check (default: each platform's default account)")
        .json();

    Subcommand(app, o, "run-handoff", "run a local OpenClaw handoff file")
        .required("--file", o.file, "handoff JSON file")
        .adapter()
        .windows_paths_ok()
        .json();

    // Shares the video, title, tag and schedule fields with create-task but chooses its targets
    // through the repeatable --platform list. It has no --adapter; the separate --dry-run flag
    // selects the rehearsal.
    Subcommand publish(app, o, "publish", "publish one video to several platforms, side by side if asked");
    publish.required("--video", o.video, "local video path").required("--title", o.title, "title");
    publish.optional("--description", o.description, "description");
    publish.app()
        ->add_option("--tag", o.tags, "tag; repeat for more tags")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    publish.app()->add_option("--cover", o.cover, "local cover image path");
    publish.app()->add_option("--schedule", o.schedule,
                              "publish at this local time, \"YYYY-MM-DD HH:MM\" (within every chosen platform's window)");
    publish.platform_list("platform(s); default=all");
    // The default of 1 publishes to one platform at a time. PositiveNumber refuses 0 and negative
    // values, so the handler receives at least 1.
    publish.app()
        ->add_option("--parallel", o.parallel, "how many platforms to publish to at once")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    publish.flag("--dry-run", o.dry_run, "check every platform's task with the dry-run adapter; open no browser");
    publish.account("account whose browser profile publishes on every chosen platform (default: the default account)");
    publish.json();

    Subcommand mark(app, o, "mark", "mark manual result");
    mark.required("--task-id", o.task_id, "stored task id");
    // These four words are the whole accepted set; any other outcome, including a missing one,
    // ends in a parse error before a stored task is looked at.
    mark.text("--outcome", o.outcome, "manual outcome")
        ->required()
        ->check(CLI::IsMember({"published", "drafted", "failed", "cancelled"}));
    mark.optional("--note", o.note, "note recorded as the result message").json();

    Subcommand(app, o, "show", "show a stored task").required("--task-id", o.task_id, "stored task id").json();
    Subcommand(app, o, "list", "list stored tasks").json();
    // Takes no options of its own. main recognises this name itself instead of looking for a
    // handler.
    Subcommand(app, o, "gui", "launch Quillcast desktop GUI");
}

void add_adapter_commands(CLI::App& app, CommandOptions& o) {
    Subcommand tables(app, o, "adapter-tables", "show a platform's effective adapter tables and where each comes from");
    tables.text("--platform", o.platform, "platform")->required()->check(CLI::IsMember(platform_choices()));
    tables.json();

    // Only --platform is required. An omitted --root or --video leaves an empty string, which the
    // handler has to read as not given.
    Subcommand check(app, o, "check-page",
                     "open a platform's upload page read-only and check which selectors still find elements");
    check.text("--platform", o.platform, "platform")->required()->check(CLI::IsMember(platform_choices()));
    check.optional("--root", o.root, "workspace root whose browser profile is used (default: the default workspace)");
    check.optional("--video", o.video,
                   "hand this video to the upload page first, to check the form behind it (nothing is published; "
                   "the platform may keep a draft)");
    check.json();
}

void add_account_commands(CLI::App& app, CommandOptions& o) {
    Subcommand accounts(app, o, "accounts", "list, add and remove a platform's accounts (one browser profile each)");
    // "accounts" alone is refused; exactly one of the nested actions must follow.
    accounts.app()->require_subcommand(1);
    // Replaces the callback set by the Subcommand constructor. Left in place, it would also run
    // for a nested action and could overwrite "accounts-add" with "accounts", a name that has no
    // handler.
    accounts.app()->callback([] {});  // the chosen action names the command

    // The constructor receives the handler's key, which the callback copies; renaming the CLI11
    // app afterwards changes only the word the user types. So "accounts list" is typed and
    // options.command becomes "accounts-list". The two sibling actions work the same way.
    Subcommand list(*accounts.app(), o, "accounts-list", "");
    list.app()->name("list");
    list.app()->description("list every platform's accounts with their login and user");
    // Uses its own optional field rather than o.platform, whose "bilibili" default would make an
    // unfiltered listing look filtered.
    list.app()->add_option("--platform", o.platform_filter, "only this platform")->check(CLI::IsMember(platform_choices()));
    list.json();

    Subcommand add(*accounts.app(), o, "accounts-add", "");
    add.app()->name("add");
    add.app()->description("add a named account (its own browser profile) to a platform");
    // An account belongs to one platform, so adding and removing both demand the platform
    // explicitly and never fall back to the field's default.
    add.text("--platform", o.platform, "platform")->required()->check(CLI::IsMember(platform_choices()));
    add.required("--name", o.account_name, "account name: 1-32 letters, digits, '-', '_' or CJK characters").json();

    Subcommand remove(*accounts.app(), o, "accounts-remove", "");
    remove.app()->name("remove");
    remove.app()->description("remove a named account; its browser profile stays unless --delete-profile");
    remove.text("--platform", o.platform, "platform")->required()->check(CLI::IsMember(platform_choices()));
    remove.required("--name", o.account_name, "account name");
    remove.flag("--delete-profile", o.delete_profile, "also delete the account's browser profile and its login").json();
}

}  // namespace

// The returned parser holds references to options, which must stay at the same address and outlive
// each parse. One CommandOptions should serve one parse, because fields that a second command line
// leaves out would keep their earlier values.
std::unique_ptr<CLI::App> build_parser(CommandOptions& options) {
    auto app = std::make_unique<CLI::App>("Windows-local multi-platform video publisher MVP", "quillcast");
    // Exactly one subcommand must be given, so a successful parse leaves options.command set.
    app->require_subcommand(1);
    // On a refused command line CLI11 then prints the full help along with the reason, instead of
    // only a hint to use --help.
    app->failure_message(CLI::FailureMessage::help);
    add_task_commands(*app, options);
    add_material_commands(*app, options);
    add_queue_commands(*app, options);
    add_run_commands(*app, options);
    add_adapter_commands(*app, options);
    add_account_commands(*app, options);
    return app;
}

}  // namespace qc::cli
