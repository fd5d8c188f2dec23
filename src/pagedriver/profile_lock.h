#pragma once
// Whether another running browser holds a profile folder.

#include <filesystem>
#include <optional>
#include <string>

namespace pagedriver {

// A description of the browser holding the profile ("process 1234 on host
// x"), or nothing when the profile is free. Chromium marks a profile in use
// with the SingletonLock link ("<host>-<pid>") on Linux and macOS and keeps
// "lockfile" open on Windows; a lock left by a browser that is gone counts
// as free (the browser itself cleans it up).
std::optional<std::string> profile_holder(const std::filesystem::path& profile);

}  // namespace pagedriver
