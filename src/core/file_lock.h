#pragma once
// An exclusive lock held through a lock file, kept by the operating system
// (flock on POSIX, LockFileEx on Windows): it is released when its holder
// closes it or when the holding process ends in any way, so a killed process
// never leaves a stale lock. The lock file stays in place; only the lock on it
// comes and goes, until a cleaning removes a lock file that nobody holds
// (remove_if_unheld). A lock counts only while its name still leads to the
// locked file, so such a removal never lets two holders in.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qc {

class FileLock {
public:
    // Takes the lock on `lock_file` (created when missing, with its folder)
    // without waiting; nullopt when another holder has it. FileSystemError
    // when the lock file cannot be opened.
    static std::optional<FileLock> try_acquire(const std::filesystem::path& lock_file);

    // Like try_acquire, but retries for up to `patience` while the lock is held.
    static std::optional<FileLock> acquire_within(const std::filesystem::path& lock_file,
                                                  std::chrono::milliseconds patience);

    // Removes `lock_file` when no process holds its lock, taking the lock
    // while it does so; false when it is held, missing or cannot be removed.
    // May throw FileSystemError when the lock itself fails.
    static bool remove_if_unheld(const std::filesystem::path& lock_file);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    void release() noexcept;

    std::intptr_t handle_;  // file descriptor, or HANDLE on Windows; -1 when released
};

}  // namespace qc
