#pragma once
// Where each account of a platform keeps its browser profile, its stored
// login user, and the lock that keeps two runs off one profile.
//
// The default account (empty name) keeps the platform's original profile:
// <workspace>/platforms/<platform>/profiles/pagedriver, or <browser-profile>/<platform>
// for videos outside a workspace. A named account has its own folder beside
// it: <workspace>/platforms/<platform>/accounts/<name>/pagedriver, or
// <browser-profile>/<platform>-accounts/<name>.

#include <filesystem>
#include <string>

#include "core/file_lock.h"

namespace qc {

// The folder the accounts page judges an account's login by:
// platforms/<platform>/profiles for the default account,
// platforms/<platform>/accounts/<name> for a named one.
std::filesystem::path account_folder(const std::filesystem::path& workspace, const std::string& platform,
                                     const std::string& account);

// The browser profile of an account in a workspace: <account_folder>/pagedriver.
std::filesystem::path account_profile_dir(const std::filesystem::path& workspace, const std::string& platform,
                                          const std::string& account);

// The browser profile of an account for a video outside any workspace,
// under the default workspace's browser-profile folder.
std::filesystem::path loose_video_profile_dir(const std::filesystem::path& browser_profile_root,
                                              const std::string& platform, const std::string& account);

// <profile>.account.json beside the profile folder: the user last seen
// logged in there (never inside the browser's own folder).
std::filesystem::path account_record_path(const std::filesystem::path& profile_dir);

// <profile>.lock beside the profile folder.
std::filesystem::path profile_lock_path(const std::filesystem::path& profile_dir);

// Takes the profile's lock for one run or login check, so that no second run
// (in this or another process) opens the same profile. BusyError naming the
// platform, the account and what to do when another run holds it.
FileLock reserve_profile(const std::filesystem::path& profile_dir, const std::string& platform,
                         const std::string& account);

// Whether a run or login check holds the profile right now.
bool profile_in_use(const std::filesystem::path& profile_dir);

}  // namespace qc
