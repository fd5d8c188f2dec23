/*
 * Reports who holds a browser profile from the lock found in it: a link naming host and process,
 * or a file that cannot be deleted while open. A lock that is absent or unreadable yields no
 * holder.
 */
#include "pagedriver/profile_lock.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace pagedriver {

#ifndef _WIN32

std::optional<std::string> profile_holder(const std::filesystem::path& profile) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(profile / "SingletonLock", error);
    if (error) return std::nullopt;
    std::string text = target.string();
    // Split at the last dash, since host names may contain dashes: "my-pc-1234" gives host "my-pc"
    // and process 1234.
    auto dash = text.rfind('-');
    if (dash == std::string::npos) return std::nullopt;
    std::string host = text.substr(0, dash);
    long pid = std::strtol(text.c_str() + dash + 1, nullptr, 10);
    char this_host[256] = {};
    ::gethostname(this_host, sizeof this_host - 1);
    if (host != this_host) return "a browser on the computer " + host;
    if (pid <= 0) return std::nullopt;
    // Signal 0 only tests for the process; EPERM means it exists but belongs to another user.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return "browser process " + std::to_string(pid);
    return std::nullopt;
}

#else

std::optional<std::string> profile_holder(const std::filesystem::path& profile) {
    // A running browser keeps "lockfile" open without sharing; it then
    // cannot be deleted. A stale one is removed, which the browser would do.
    std::error_code error;
    auto lock = profile / "lockfile";
    if (!std::filesystem::exists(lock, error)) return std::nullopt;
    if (std::filesystem::remove(lock, error) || !error) return std::nullopt;
    return "its lock file is held open";
}

#endif

}  // namespace pagedriver
