#pragma once
// The class-level tables of a browser adapter (selectors, keyword lists,
// address fragments, login cookie addresses and names, time-outs, limits) as
// data: one JSON document per platform, compiled into the program at
// ":/adapters/tables/<platform>.json", and an optional override file in the
// workspace, config/adapters/<platform>.json, that replaces tables by name,
// whole, without a rebuild.
//
// A document is a JSON object whose keys are the table names in capitals
// ("TITLE_SELECTORS") and whose values are a list of texts, a text, a
// non-negative whole number or a non-negative number. The kind of each table
// in the built-in document is the kind its override must have. Tables named
// "..._INTERVAL_SECONDS" must be positive: a zero poll interval never ends.
//
// Adding a platform's document to src/adapters/tables/ needs no code: the
// build compiles in every document found there.

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/json_files.h"
#include "core/platform.h"

namespace qc {

class AdapterTables {
public:
    enum class Kind { Strings, Text, Integer, Number };

    // The built-in document of `platform` with the override file of the
    // default workspace (the root of get_local_paths()) applied.
    // ValidationError naming the file and the key when the override is not
    // valid; an absent override file is no error. Error when the platform
    // has no built-in document.
    static AdapterTables load(PublishPlatform platform);
    // Same, with the override file under `workspace_root`.
    static AdapterTables load(PublishPlatform platform, const std::filesystem::path& workspace_root);
    // The built-in document alone.
    static AdapterTables built_in(PublishPlatform platform);

    // Platforms that have a built-in document, in platform order.
    static std::vector<PublishPlatform> built_in_platforms();
    static bool has_built_in(PublishPlatform platform);
    // The built-in document's resource path, ":/adapters/tables/<platform>.json".
    static std::string resource_path(PublishPlatform platform);

    // <workspace root>/config/adapters/<platform>.json.
    static std::filesystem::path override_path(PublishPlatform platform, const std::filesystem::path& workspace_root);
    // The same under the default workspace.
    static std::filesystem::path override_path(PublishPlatform platform);

    // "a list of texts", "a text", "a whole number", "a number".
    static std::string kind_text(Kind kind);

    PublishPlatform platform() const { return platform_; }
    // Table names in the built-in document's order.
    const std::vector<std::string>& names() const { return names_; }
    bool has(const std::string& name) const { return values_.count(name) > 0; }
    Kind kind(const std::string& name) const;

    // The value of a table. Error when the table does not exist or is of
    // another kind (a fault of the calling code, never of a user's file);
    // number() also reads whole-number tables.
    const std::vector<std::string>& strings(const std::string& name) const;
    const std::string& text(const std::string& name) const;
    long long integer(const std::string& name) const;
    double number(const std::string& name) const;
    // The value as JSON.
    Json value(const std::string& name) const;

    // Names of the tables the workspace file replaced, in document order.
    const std::vector<std::string>& overridden() const { return overridden_; }
    bool is_overridden(const std::string& name) const;
    // The override file that was looked for (it may not exist).
    const std::filesystem::path& override_file() const { return override_file_; }

    // The effective tables in document order.
    OrderedJson to_json() const;

private:
    using Value = std::variant<std::vector<std::string>, std::string, long long, double>;

    explicit AdapterTables(PublishPlatform platform) : platform_(platform) {}
    const Value& find(const std::string& name) const;
    void apply_override(const std::filesystem::path& file);

    PublishPlatform platform_;
    std::vector<std::string> names_;
    std::map<std::string, Value> values_;
    std::vector<std::string> overridden_;
    std::filesystem::path override_file_;
};

}  // namespace qc
