/*
 * Works out the workspace root, derives the standard folders from it and converts paths to and
 * from UTF-8 text. An explicit root comes first, then the environment, then the home folder.
 * Computing the paths leaves the disk alone; ensure() is the step that creates folders.
 */
#include "core/local_paths.h"

#include <cstdlib>
#include <string>

#include "core/asset_path.h"
#include "core/errors.h"

namespace qc {

namespace fs = std::filesystem;

namespace {
// As UTF-8. On Windows the narrow environment is in the ANSI code page, in
// which a profile folder such as C:\Users\李雷 would not read as UTF-8.
std::string env_text(const char* name) {
#ifdef _WIN32
    // Widens the name character by character, which is correct for ASCII variable names only.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    return value ? path_text(fs::path(value)) : std::string();
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}
}  // namespace

std::string path_text(const fs::path& path) {
    // In C++20 u8string() returns a std::u8string, which does not convert to std::string, so the
    // bytes are copied across.
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

fs::path path_from_text(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

fs::path home_dir() {
#ifdef _WIN32
    std::string home = env_text("USERPROFILE");
    if (home.empty()) home = env_text("HOMEDRIVE") + env_text("HOMEPATH");
#else
    std::string home = env_text("HOME");
#endif
    // Without a home folder in the environment, paths become relative to the current folder.
    return path_from_text(home.empty() ? "." : home);
}

fs::path expand_home(const std::string& text) {
    if (text == "~") return home_dir();
    // "~/videos" becomes home / "videos". The separator is cut off too, since joining a path that
    // starts with "/" would discard the home part. "~name" is left as it is.
    if (text.size() >= 2 && text[0] == '~' && (text[1] == '/' || text[1] == '\\'))
        return home_dir() / path_from_text(text.substr(2));
    return path_from_text(text);
}

fs::path default_root() {
    std::string configured = env_text(ENV_HOME);
    if (!configured.empty()) return expand_home(configured);
    std::string local_app_data = env_text("LOCALAPPDATA");
    if (is_windows() && !local_app_data.empty()) return path_from_text(local_app_data) / APP_DIR_NAME;
    return home_dir() / ".brennaway";
}

LocalPaths get_local_paths(const fs::path& root) {
    LocalPaths paths;
    // Goes through text so that a leading "~" is expanded for an explicit root as well.
    paths.root = root.empty() ? default_root() : expand_home(path_text(root));
    paths.config = paths.root / "config";
    paths.tasks = paths.root / "tasks";
    paths.results = paths.root / "results";
    paths.logs = paths.root / "logs";
    paths.evidence = paths.root / "evidence";
    paths.browser_profile = paths.root / "browser-profile";
    paths.handoff = paths.root / "handoff";
    paths.handoff_incoming = paths.handoff / "incoming";
    paths.handoff_outgoing = paths.handoff / "outgoing";
    return paths;
}

LocalPaths get_local_paths(const std::string& root) { return get_local_paths(path_from_text(root)); }

OrderedJson LocalPaths::as_dict() const {
    // Paired by index with as_path_list(), so both lists must keep the same order and length.
    static const char* const KEYS[] = {"root",     "config",          "tasks",   "results",          "logs",
                                       "evidence", "browser_profile", "handoff", "handoff_incoming", "handoff_outgoing"};
    OrderedJson out = OrderedJson::object();
    auto list = as_path_list();
    for (size_t i = 0; i < list.size(); ++i) out[KEYS[i]] = path_text(list[i]);
    return out;
}

std::vector<fs::path> LocalPaths::as_path_list() const {
    return {root, config, tasks, results, logs, evidence, browser_profile, handoff, handoff_incoming, handoff_outgoing};
}

void LocalPaths::ensure() const {
    for (const auto& folder : as_path_list()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The second test catches a file standing at the path when no error was reported. The
        // first failure ends the loop; folders already made remain.
        if (ec || !fs::is_directory(folder))
            throw FileSystemError("cannot create folder " + path_text(folder) + ": " +
                                  (ec ? ec.message() : "a file stands in its place"));
    }
}

}  // namespace qc
