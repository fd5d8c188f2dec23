#include "core/json_lines.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
using Offset = long long;
int open_for_append(const fs::path& path) {
    return _wopen(path.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
long long write_once(int fd, const std::string& text) {
    return _write(fd, text.data(), static_cast<unsigned>(text.size()));
}
Offset offset(int fd, int whence) { return _lseeki64(fd, 0, whence); }
bool truncate_to(int fd, Offset size) { return _chsize_s(fd, size) == 0; }
int close_file(int fd) { return _close(fd); }
#else
using Offset = off_t;
int open_for_append(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}
long long write_once(int fd, const std::string& text) {
    ssize_t written;
    do written = ::write(fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    return written;
}
Offset offset(int fd, int whence) { return ::lseek(fd, 0, whence); }
bool truncate_to(int fd, Offset size) { return ::ftruncate(fd, size) == 0; }
int close_file(int fd) { return ::close(fd); }
#endif

// After a short write of `written` bytes the log ends in a line without its
// line end, which the next append would join. Cut those bytes off when
// nobody appended after them; otherwise end the broken line so the lines
// after it stay whole.
void close_partial_line(int fd, long long written) {
    if (written <= 0) return;
    Offset ours_end = offset(fd, SEEK_CUR);  // a write in append mode leaves the offset after its bytes
    Offset file_end = offset(fd, SEEK_END);
    if (ours_end == file_end && ours_end >= written && truncate_to(fd, ours_end - static_cast<Offset>(written)))
        return;
    write_once(fd, "\n");
}

}  // namespace

void append_jsonl(const fs::path& path, const Json& event) {
    Json line = Json::object();
    line["ts"] = utc_now_iso();
    if (event.is_object())
        for (auto it = event.begin(); it != event.end(); ++it) line[it.key()] = it.value();
    std::string text = native_line_ends(one_line_json(line) + "\n");

    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    int fd = open_for_append(path);
    if (fd < 0)
        throw FileSystemError("cannot append to " + path_text(path) + ": " + std::strerror(errno) +
                              "; check that the workspace folder is writable");
    // The whole line in one write to a file opened for appending: concurrent
    // writers' lines never interleave, and a line is in the log whole or not
    // at all.
    long long written = write_once(fd, text);
    std::string reason = written < 0 ? std::strerror(errno) : "no space left on the device";
    bool whole = written == static_cast<long long>(text.size());
    if (!whole) close_partial_line(fd, written);
    bool closed = close_file(fd) == 0;
    if (whole && !closed) reason = std::strerror(errno);
    if (!whole || !closed)
        throw FileSystemError("cannot append to " + path_text(path) + ": " + reason +
                              "; the event was not logged; free disk space and check the permissions of the workspace");
}

}  // namespace qc
