#include "core/file_lock.h"

#include <cerrno>
#include <cstring>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr std::intptr_t NO_HANDLE = -1;

enum class Outcome { Taken, Busy };

#ifdef _WIN32
std::intptr_t open_lock_file(const fs::path& path) {
    // Not inheritable: a browser started during a run must not keep the lock.
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileSystemError("cannot open lock file " + path_text(path) + ": error " +
                              std::to_string(GetLastError()));
    return reinterpret_cast<std::intptr_t>(file);
}

Outcome lock_now(std::intptr_t handle) {
    OVERLAPPED whole{};
    if (LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &whole))
        return Outcome::Taken;
    if (GetLastError() == ERROR_LOCK_VIOLATION) return Outcome::Busy;
    throw FileSystemError("cannot lock a lock file: error " + std::to_string(GetLastError()));
}

void close_handle(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }
#else
std::intptr_t open_lock_file(const fs::path& path) {
    // Close-on-exec: a browser started during a run must not keep the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw FileSystemError("cannot open lock file " + path_text(path) + ": " + std::strerror(errno));
    return fd;
}

Outcome lock_now(std::intptr_t handle) {
    int fd = static_cast<int>(handle);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Outcome::Taken;
        if (errno == EWOULDBLOCK) return Outcome::Busy;
        if (errno != EINTR) throw FileSystemError(std::string("cannot lock a lock file: ") + std::strerror(errno));
    }
}

void close_handle(std::intptr_t handle) { ::close(static_cast<int>(handle)); }
#endif

}  // namespace

std::optional<FileLock> FileLock::try_acquire(const fs::path& lock_file) {
    return acquire_within(lock_file, std::chrono::milliseconds(0));
}

std::optional<FileLock> FileLock::acquire_within(const fs::path& lock_file, std::chrono::milliseconds patience) {
    std::error_code ec;
    if (lock_file.has_parent_path()) fs::create_directories(lock_file.parent_path(), ec);
    FileLock lock(open_lock_file(lock_file));  // closed again by its destructor when not taken
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (lock_now(lock.handle_) == Outcome::Taken) return lock;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = NO_HANDLE; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = NO_HANDLE;
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
    // Closing the file drops the lock with it.
    if (handle_ != NO_HANDLE) close_handle(handle_);
    handle_ = NO_HANDLE;
}

}  // namespace qc
