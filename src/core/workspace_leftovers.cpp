/*
 * Walks a workspace and deletes temporary record files and lock files that ended processes left
 * behind. remove_stale_leftovers fixes one cutoff time, stays out of foreign folders and hands
 * each regular file to sweep_file, which chooses the rule by file name and counts only actual
 * removals. Trouble with a single file leaves it in place, while an error in the walk itself ends
 * the sweep with the counts so far.
 */
#include "core/workspace_leftovers.h"

#include <iterator>
#include <string_view>
#include <system_error>

#include "core/file_lock.h"
#include "core/json_files.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The size test refuses a file named just ".lock", which is five characters long with nothing
// before the ending.
bool is_lock_file_name(std::string_view name) { return name.size() > 5 && ends_with(name, ".lock"); }

// Folders that belong to the browser or the user, never to our writers.
bool is_foreign_folder(const fs::path& folder, const fs::path& root) {
    const fs::path relative = folder.lexically_relative(root);
    auto part = relative.begin();
    if (part == relative.end()) return false;
    const std::string first = path_text(*part);
    if (first == "browser-profile" || first == "videos") return true;
    // Each ++part goes one level down and gives up on a shorter path: platforms/x/profiles
    // matches, platforms/x does not.
    if (first != "platforms" || ++part == relative.end() || ++part == relative.end()) return false;
    return path_text(*part) == "profiles" && std::next(part) == relative.end();
}

// A file whose time cannot be read counts as not old, so age alone never removes it.
bool older_than(const fs::path& file, fs::file_time_type cutoff) {
    std::error_code error;
    const auto modified = fs::last_write_time(file, error);
    return !error && modified < cutoff;
}

void sweep_file(const fs::path& file, fs::file_time_type cutoff, LeftoverSweep& sweep) {
    const std::string name = path_text(file.filename());
    if (is_record_temp_name(name)) {
        std::error_code error;
        if ((temp_writer_gone(name) || older_than(file, cutoff)) && fs::remove(file, error) && !error)
            ++sweep.temp_files;
    } else if (is_lock_file_name(name)) {
        try {
            if (older_than(file, cutoff) && FileLock::remove_if_unheld(file)) ++sweep.lock_files;
        } catch (const std::exception&) {
            // a lock that cannot be taken is treated as held
        }
    }
}

}  // namespace

LeftoverSweep remove_stale_leftovers(const fs::path& root, std::chrono::seconds age) {
    LeftoverSweep sweep;
    const auto cutoff = fs::file_time_type::clock::now() - age;
    std::error_code error;
    fs::recursive_directory_iterator it(root, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (it->is_directory(kind_error)) {
            // This stops only the descent; the walk goes on with the folder's siblings.
            if (is_foreign_folder(it->path(), root)) it.disable_recursion_pending();
        } else if (it->is_regular_file(kind_error)) {
            sweep_file(it->path(), cutoff, sweep);
        }
    }
    return sweep;
}

}  // namespace qc
