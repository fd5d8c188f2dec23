#pragma once
// Cleaning the platforms' log and screenshot folders of the workspace.

#include <QtGlobal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace qc::gui {

// Logs younger than this are kept.
inline constexpr std::chrono::hours LOG_KEEP_AGE{24 * 7};

// root/platforms/<each folder>/<name> that exist as folders, in name order.
std::vector<std::filesystem::path> platform_subfolders(const std::filesystem::path& root, const char* name);

// Files removed and the bytes they held.
struct CleanOutcome {
    int removed = 0;
    qint64 freed = 0;
};

// Deletes every file at any depth below `folders` last modified before
// `cutoff`; a file that cannot be read or deleted is passed over.
CleanOutcome clean_files_older_than(const std::vector<std::filesystem::path>& folders,
                                    std::filesystem::file_time_type cutoff);

// Number and total size of the files at any depth below `folders`; nothing
// when one of them cannot be measured.
struct FileTally {
    int count = 0;
    qint64 bytes = 0;
};
std::optional<FileTally> tally_files(const std::vector<std::filesystem::path>& folders);

// Deletes every file below `folders` (the folders stay) and returns how many
// were deleted; a file that cannot be deleted is passed over.
int delete_files_below(const std::vector<std::filesystem::path>& folders);

// Removes the stale temporary and unheld lock files that killed processes left
// below the desktop's data root and the workspace root (when they differ);
// returns how many were removed.
int remove_leftovers(const std::filesystem::path& data_root);

}  // namespace qc::gui
