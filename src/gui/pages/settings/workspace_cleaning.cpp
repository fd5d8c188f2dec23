/*
 * Finds, measures and deletes files in the platforms' subfolders for the settings page.
 * platform_subfolders picks the folders, and the other functions walk them through files_below,
 * except remove_leftovers, which sweeps whole roots. File errors are taken as error codes:
 * deletion skips the file concerned, while tally_files gives up. The folders themselves are kept.
 */
#include "gui/pages/settings/workspace_cleaning.h"

#include <algorithm>
#include <system_error>

#include "core/local_paths.h"
#include "core/workspace_leftovers.h"

namespace qc::gui {

namespace {

// The regular files at any depth below `folders`; a folder that cannot be
// read further ends its own walk.
std::vector<std::filesystem::path> files_below(const std::vector<std::filesystem::path>& folders) {
    // The paths are collected before the callers delete anything, so no walk runs over a folder
    // that is changing under it by their own hand.
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(folder, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
            // Separate from the walk's error, so an entry whose kind cannot be read is skipped
            // without ending the walk.
            std::error_code kind_error;
            if (it->is_regular_file(kind_error)) files.push_back(it->path());
        }
    }
    return files;
}

}  // namespace

std::vector<std::filesystem::path> platform_subfolders(const std::filesystem::path& root, const char* name) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // A missing platforms folder sets the error and gives an empty list.
    for (std::filesystem::directory_iterator it(root / "platforms", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind_error;
        const auto candidate = it->path() / name;
        if (it->is_directory(kind_error) && std::filesystem::is_directory(candidate, kind_error))
            folders.push_back(candidate);
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(folders.begin(), folders.end());
    return folders;
}

CleanOutcome clean_files_older_than(const std::vector<std::filesystem::path>& folders,
                                    std::filesystem::file_time_type cutoff) {
    CleanOutcome outcome;
    for (const auto& file : files_below(folders)) {
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(file, error);
        // A file exactly as old as the cutoff is kept.
        if (error || modified >= cutoff) continue;
        // Read before the removal, since afterwards there is nothing to measure.
        const auto size = std::filesystem::file_size(file, error);
        if (error) continue;
        // remove returns false without an error when the file is already gone; such a file is not
        // counted.
        if (!std::filesystem::remove(file, error) || error) continue;
        ++outcome.removed;
        outcome.freed += static_cast<qint64>(size);
    }
    return outcome;
}

std::optional<FileTally> tally_files(const std::vector<std::filesystem::path>& folders) {
    FileTally tally;
    for (const auto& file : files_below(folders)) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        // One unmeasurable file voids the whole tally, so the caller is not given a sum that is
        // too small.
        if (error) return std::nullopt;
        ++tally.count;
        tally.bytes += static_cast<qint64>(size);
    }
    return tally;
}

int delete_files_below(const std::vector<std::filesystem::path>& folders) {
    int deleted = 0;
    for (const auto& file : files_below(folders)) {
        std::error_code error;
        if (std::filesystem::remove(file, error) && !error) ++deleted;
    }
    return deleted;
}

int remove_leftovers(const std::filesystem::path& data_root) {
    LeftoverSweep sweep = remove_stale_leftovers(data_root);
    const std::filesystem::path workspace = get_local_paths().root;
    std::error_code error;
    // Compares the folders themselves rather than their spelling, to avoid sweeping one folder
    // twice. On an error it returns false, so the second sweep is then made as well.
    if (!std::filesystem::equivalent(workspace, data_root, error)) {
        const LeftoverSweep more = remove_stale_leftovers(workspace);
        sweep.temp_files += more.temp_files;
        sweep.lock_files += more.lock_files;
    }
    return sweep.temp_files + sweep.lock_files;
}

}  // namespace qc::gui
