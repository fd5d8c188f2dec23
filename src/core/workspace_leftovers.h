#pragma once
// What killed processes leave in a workspace: temporary files of record writes
// that were never renamed, and lock files. Neither is ever taken for a record,
// but they pile up in folders that users open by hand.

#include <chrono>
#include <filesystem>

namespace qc {

// Leftovers younger than this are kept: a temporary file lives milliseconds
// and a lock file is reused by the next run of its task.
inline constexpr std::chrono::hours LEFTOVER_AGE{1};

struct LeftoverSweep {
    int temp_files = 0;  // "<record>.json.tmp" and "<record>.json.<tag>.tmp" removed
    int lock_files = 0;  // "<name>.lock" removed
};

// Removes, at any depth below `root`, temporary record files whose writer's
// process has ended or that were last modified more than `age` ago, and lock
// files last modified more than `age` ago that no process holds (the removal
// takes the lock itself). Browser profiles
// (`browser-profile`, `platforms/<platform>/profiles`) and `videos` are not
// entered: those files are the browser's and the user's. Anything that cannot
// be read or removed is passed over.
LeftoverSweep remove_stale_leftovers(const std::filesystem::path& root,
                                     std::chrono::seconds age = LEFTOVER_AGE);

}  // namespace qc
