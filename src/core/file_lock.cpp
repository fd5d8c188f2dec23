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
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr std::intptr_t NO_HANDLE = -1;

// Times in a row a lock file may vanish under a fresh lock before taking it
// is given up; one removal by a cleaner costs one retry.
constexpr int MAX_REPLACED_LOCK_FILES = 16;

enum class Outcome { Taken, Busy };

#ifdef _WIN32
HANDLE open_existing_or_new(const fs::path& path, DWORD access, DWORD disposition) {
    // Not inheritable: a browser started during a run must not keep the lock.
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// NO_HANDLE while a cleaner's deletion of the file is pending (the name
// cannot be opened until the last handle closes): the caller waits as if busy.
std::intptr_t open_lock_file(const fs::path& path) {
    HANDLE file = open_existing_or_new(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && fs::exists(path)) return NO_HANDLE;
        throw FileSystemError("cannot open lock file " + path_text(path) + ": error " + std::to_string(error));
    }
    return reinterpret_cast<std::intptr_t>(file);
}

std::intptr_t open_existing_for_removal(const fs::path& path) {
    HANDLE file = open_existing_or_new(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_EXISTING);
    return file == INVALID_HANDLE_VALUE ? NO_HANDLE : reinterpret_cast<std::intptr_t>(file);
}

// A file whose deletion is pending is no longer the lock of its name.
bool names_locked_file(std::intptr_t handle, const fs::path&) {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(handle), FileStandardInfo, &info, sizeof info))
        return true;  // cannot tell: keep the lock as taken
    return !info.DeletePending;
}

// Marks the file for deletion; it goes when its last handle closes.
bool remove_locked_file(std::intptr_t handle, const fs::path&) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    return SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), FileDispositionInfo, &dispose,
                                      sizeof dispose) != 0;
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

std::intptr_t open_existing_for_removal(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return fd < 0 ? NO_HANDLE : fd;
}

// True while `path` still names the file the descriptor opened: once a
// cleaner has removed that file, its lock guards nothing, since the next
// opener of the name creates a new file.
bool names_locked_file(std::intptr_t handle, const fs::path& path) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(static_cast<int>(handle), &opened) != 0) return true;  // cannot tell: keep the lock as taken
    if (::stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool remove_locked_file(std::intptr_t, const fs::path& path) { return ::unlink(path.c_str()) == 0; }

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
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (int replaced = 0;; ++replaced) {
        if (replaced > MAX_REPLACED_LOCK_FILES)
            throw FileSystemError("cannot lock " + path_text(lock_file) + ": the lock file keeps being removed");
        FileLock lock(open_lock_file(lock_file));  // closed again by its destructor when not kept
        while (lock.handle_ == NO_HANDLE || lock_now(lock.handle_) == Outcome::Busy) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (lock.handle_ == NO_HANDLE) lock = FileLock(open_lock_file(lock_file));
        }
        if (names_locked_file(lock.handle_, lock_file)) return lock;
    }
}

bool FileLock::remove_if_unheld(const fs::path& lock_file) {
    FileLock lock(open_existing_for_removal(lock_file));
    if (lock.handle_ == NO_HANDLE || lock_now(lock.handle_) == Outcome::Busy) return false;
    if (!names_locked_file(lock.handle_, lock_file)) return false;
    return remove_locked_file(lock.handle_, lock_file);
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
