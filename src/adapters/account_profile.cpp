/*
 * Maps a platform and an account to the folders and side files of its browser profile, and
 * reserves that profile for one user at a time. An empty account name selects the default
 * account's separate layout. The record and lock paths are derived from the profile path alone, so
 * callers must agree on that path to meet at the same lock. reserve_profile moves the lock to its
 * caller, who keeps it while using the profile.
 */
#include "adapters/account_profile.h"

#include "adapters/run_paths.h"
#include "core/account_name.h"
#include "core/local_paths.h"
#include "core/errors.h"

namespace qc {

namespace fs = std::filesystem;

fs::path account_folder(const fs::path& workspace, const std::string& platform, const std::string& account) {
    const fs::path platform_dir = workspace / "platforms" / platform;
    if (account.empty()) return platform_dir / "profiles";
    return platform_dir / "accounts" / path_from_text(account);
}

fs::path account_profile_dir(const fs::path& workspace, const std::string& platform, const std::string& account) {
    // The default path comes from workspace_profile_dir, not from account_folder, so a change of
    // layout has to be made in both.
    if (account.empty()) return workspace_profile_dir(workspace, platform);
    return account_folder(workspace, platform, account) / "pagedriver";
}

fs::path loose_video_profile_dir(const fs::path& browser_profile_root, const std::string& platform,
                                 const std::string& account) {
    if (account.empty()) return browser_profile_root / platform;
    // Named accounts get a sibling folder, because browser_profile_root / platform is itself the
    // default account's profile and must not contain others.
    return browser_profile_root / path_from_text(platform + "-accounts") / path_from_text(account);
}

namespace {

fs::path beside(const fs::path& profile_dir, const std::string& suffix) {
    // A trailing slash survives normalization and leaves an empty file name, so the name is then
    // taken one level up. "a/pagedriver/" and "a/./pagedriver" both give "a/pagedriver.lock";
    // otherwise two spellings of one folder would get two locks.
    const fs::path folder = profile_dir.lexically_normal();
    const fs::path name = folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    const fs::path parent = folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
    return parent / path_from_text(path_text(name) + suffix);
}

}  // namespace

fs::path account_record_path(const fs::path& profile_dir) { return beside(profile_dir, ".account.json"); }

fs::path profile_lock_path(const fs::path& profile_dir) { return beside(profile_dir, ".lock"); }

FileLock reserve_profile(const fs::path& profile_dir, const std::string& platform, const std::string& account) {
    auto lock = FileLock::try_acquire(profile_lock_path(profile_dir));
    if (!lock)
        throw BusyError("the browser profile of " + platform + " account " + account_label(account) +
                        " is in use by another run or login check: " + path_text(profile_dir) +
                        "; wait until it ends (or close its browser window), then run again");
    return std::move(*lock);
}

bool profile_in_use(const fs::path& profile_dir) {
    std::error_code ec;
    if (!fs::exists(profile_lock_path(profile_dir), ec)) return false;
    // The file's existence alone proves nothing, so the lock itself is tried. The answer describes
    // only this moment; a run still has to call reserve_profile.
    return !FileLock::try_acquire(profile_lock_path(profile_dir)).has_value();
}

}  // namespace qc
