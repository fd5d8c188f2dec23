#pragma once
// The workspace root and its ten standard folders.

#include <filesystem>
#include <string>
#include <vector>

#include "core/json_files.h"

namespace qc {

inline constexpr const char* APP_DIR_NAME = "Brennaway";
inline constexpr const char* ENV_HOME = "PUBLISHER_LOCAL_HOME";

struct LocalPaths {
    std::filesystem::path root;
    std::filesystem::path config;
    std::filesystem::path tasks;
    std::filesystem::path results;
    std::filesystem::path logs;
    std::filesystem::path evidence;
    std::filesystem::path browser_profile;
    std::filesystem::path handoff;
    std::filesystem::path handoff_incoming;
    std::filesystem::path handoff_outgoing;

    // The ten folders in order, keyed by field name, as text.
    OrderedJson as_dict() const;
    std::vector<std::filesystem::path> as_path_list() const;
    // Creates every folder (with parents); existing folders are fine.
    // FileSystemError when one cannot be made.
    void ensure() const;
};

// PUBLISHER_LOCAL_HOME (with "~" expanded) when set and not empty; else
// %LOCALAPPDATA%\Brennaway on Windows; else ~/.brennaway.
std::filesystem::path default_root();

// The folders under `root`, or under default_root() when `root` is empty.
// Creates nothing.
LocalPaths get_local_paths(const std::string& root = {});
LocalPaths get_local_paths(const std::filesystem::path& root);

// The user's home folder.
std::filesystem::path home_dir();
// A leading "~" replaced by the home folder.
std::filesystem::path expand_home(const std::string& text);

// UTF-8 text of a path, and a path from UTF-8 text.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(const std::string& text);

}  // namespace qc
