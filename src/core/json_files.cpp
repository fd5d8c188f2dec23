#include "core/json_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include "core/asset_path.h"
#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr auto kDumpErrors = nlohmann::json::error_handler_t::replace;

std::string strip_bom(std::string bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

// Refuses nesting deeper than MAX_JSON_DEPTH before the text is parsed. One
// pass over the bytes, skipping strings; brackets that do not match are left
// to the parser to report.
void check_nesting(std::string_view text, const std::string& source) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_DEPTH)
                throw ValidationError(source + ": invalid JSON: JSON nested deeper than " +
                                      std::to_string(MAX_JSON_DEPTH) + " levels");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

template <typename J>
J parse_strict(const std::string& bytes, const std::string& source) {
    std::string text = strip_bom(bytes);
    if (!is_valid_utf8(text))
        throw ValidationError(source + ": invalid UTF-8: the file is not UTF-8 text");
    check_nesting(text, source);
    try {
        return J::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        std::string what = error.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
        auto close = what.find("] ");
        if (what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        throw ValidationError(source + ": invalid JSON: " + what);
    }
}

std::string sys_error_text() { return std::strerror(errno); }

constexpr const char* TEMP_SUFFIX = ".tmp";
constexpr std::size_t TEMP_TAG_LENGTH = 12;

constexpr std::size_t PID_DIGITS = 6;  // base 36: up to 2,176,782,335
constexpr char TAG_DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::uint64_t current_pid() {
#ifdef _WIN32
    return static_cast<std::uint64_t>(GetCurrentProcessId());
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

// The writer's process id in PID_DIGITS base-36 digits; "zzzzzz" when it does
// not fit (such a file is then only ever removed by age).
std::string pid_digits(std::uint64_t pid) {
    constexpr std::uint64_t limit = 2176782336ULL;  // 36^6
    if (pid >= limit - 1) return std::string(PID_DIGITS, 'z');
    std::string digits(PID_DIGITS, '0');
    for (std::size_t i = PID_DIGITS; i-- > 0; pid /= 36) digits[i] = TAG_DIGITS[pid % 36];
    return digits;
}

// A tag per temporary file: the writer's process id, so that a later writer
// can tell a file whose writer has died, then random characters (process id
// and clock mixed into the seed), so writers in other threads and processes
// never pick the same name twice.
std::string random_tag() {
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{static_cast<std::uint64_t>(device()), static_cast<std::uint64_t>(device()), current_pid(),
                           static_cast<std::uint64_t>(
                               std::chrono::steady_clock::now().time_since_epoch().count())};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<int> pick(0, 35);
    std::string tag = pid_digits(current_pid());
    while (tag.size() < TEMP_TAG_LENGTH) tag.push_back(TAG_DIGITS[pick(engine)]);
    return tag;
}

// The writer's process id from a tag; nothing when the tag carries none.
std::optional<std::uint64_t> tag_pid(std::string_view tag) {
    std::uint64_t pid = 0;
    for (char c : tag.substr(0, PID_DIGITS)) {
        const char* at = std::strchr(TAG_DIGITS, std::tolower(static_cast<unsigned char>(c)));
        if (at == nullptr || *at == '\0') return std::nullopt;
        pid = pid * 36 + static_cast<std::uint64_t>(at - TAG_DIGITS);
    }
    if (pid >= 2176782335ULL) return std::nullopt;
    return pid;
}

// True when no process with this id runs. A process id that was taken again
// by a new process counts as running: its file then waits for its age.
bool process_gone(std::uint64_t pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
#else
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

bool is_temp_tag(std::string_view tag) {
    if (tag.size() != TEMP_TAG_LENGTH) return false;
    for (char c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// "<target name>.<tag>.tmp" is a temporary file of `target_name`, and so is
// "<target name>.tmp", the one fixed name that earlier versions wrote.
bool is_temp_of(const std::string& target_name, const std::string& name) {
    std::string_view rest(name);
    const std::string_view suffix(TEMP_SUFFIX);
    if (rest.size() <= suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix) return false;
    rest.remove_suffix(suffix.size());
    if (rest == target_name) return true;
    return rest.size() == target_name.size() + 1 + TEMP_TAG_LENGTH && rest.substr(0, target_name.size()) == target_name &&
           rest[target_name.size()] == '.' && is_temp_tag(rest.substr(target_name.size() + 1));
}

// The tag of a temporary file name ("<name>.<tag>.tmp"), empty when it has none.
std::string_view temp_tag(std::string_view name) {
    const std::string_view suffix(TEMP_SUFFIX);
    if (name.size() <= suffix.size() + 1 + TEMP_TAG_LENGTH) return {};
    name.remove_suffix(suffix.size());
    std::string_view tag = name.substr(name.size() - TEMP_TAG_LENGTH);
    if (name[name.size() - TEMP_TAG_LENGTH - 1] != '.' || !is_temp_tag(tag)) return {};
    return tag;
}

// Removes temporary files of `target` that no live writer can own any more:
// their writer's process has ended, or they were untouched for
// STALE_TEMP_AGE_MINUTES (a writer renames its file milliseconds after its
// last byte). A younger file of a running writer is about to be renamed, so
// it is left alone; readers ignore it either way. Failures are ignored: this
// is housekeeping.
void remove_stale_temps(const fs::path& target) {
    const std::string target_name = path_text(target.filename());
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(STALE_TEMP_AGE_MINUTES);
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::path& path = entries->path();
        const std::string name = path_text(path.filename());
        if (!is_temp_of(target_name, name)) continue;
        std::error_code stat_ec;
        if (temp_writer_gone(name)) {
            fs::remove(path, stat_ec);
            continue;
        }
        auto written = fs::last_write_time(path, stat_ec);
        if (!stat_ec && written < cutoff) fs::remove(path, stat_ec);
    }
}

// Creates a new temporary file beside `target` that no other writer has
// opened (exclusive creation), and returns its path and descriptor.
std::pair<fs::path, int> create_unique_temp(const fs::path& target) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path temp = target;
        temp += "." + random_tag() + TEMP_SUFFIX;
#ifdef _WIN32
        int fd = _wopen(temp.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
#else
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) return {temp, fd};
        if (errno != EEXIST) throw FileSystemError("cannot write " + temp.string() + ": " + sys_error_text());
    }
    throw FileSystemError("cannot create a temporary file beside " + target.string());
}

// Writes every byte, continuing after partial writes.
bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
#ifdef _WIN32
        auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        int written = _write(fd, bytes.data() + done, chunk);
#else
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
#endif
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool sync_fd(int fd) {
#ifdef _WIN32
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

int close_fd(int fd) {
#ifdef _WIN32
    return _close(fd);
#else
    return ::close(fd);
#endif
}

// Renames temp over target. Windows refuses while another program (a virus
// scanner, an indexer, an editor) has the target open without delete sharing;
// such holds are usually brief, so the rename is retried for a while before
// the error is reported. The target stays whole either way.
void replace_file(const fs::path& temp, const fs::path& target, std::error_code& ec) {
    constexpr int REPLACE_ATTEMPTS = 40;
    constexpr auto REPLACE_PAUSE = std::chrono::milliseconds(25);
    for (int attempt = 1;; ++attempt) {
        fs::rename(temp, target, ec);
        // MinGW's library reports a sharing violation as an I/O error.
        const bool held_elsewhere = ec == std::errc::permission_denied || ec == std::errc::io_error ||
                                    ec == std::errc::device_or_resource_busy;
        if (!ec || !is_windows() || !held_elsewhere || attempt == REPLACE_ATTEMPTS) return;
        std::this_thread::sleep_for(REPLACE_PAUSE);
    }
}

#ifdef _WIN32
// Reads with every kind of sharing, so that a reader never stops a writer
// from replacing the record (Windows refuses a rename over a file that is
// open without delete sharing). A record being replaced at that moment
// refuses to open for a few milliseconds; the open is retried for a while.
std::string read_with_full_sharing(const fs::path& path) {
    constexpr int OPEN_ATTEMPTS = 40;
    constexpr auto OPEN_PAUSE = std::chrono::milliseconds(25);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 1;; ++attempt) {
        file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt == OPEN_ATTEMPTS)
            throw FileSystemError("cannot read " + path.string() + ": " +
                                  std::system_category().message(static_cast<int>(error)));
        std::this_thread::sleep_for(OPEN_PAUSE);
    }
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    BOOL ok = FALSE;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    if (!ok) throw FileSystemError("cannot read " + path.string());
    return bytes;
}
#endif

}  // namespace

bool is_valid_utf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { ++i; continue; }
        size_t len;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string read_file_bytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw NotFoundError("file not found: " + path.string());
    if (fs::is_directory(path, ec)) throw FileSystemError("not a file: " + path.string());
#ifdef _WIN32
    return read_with_full_sharing(path);
#else
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileSystemError("cannot read " + path.string() + ": " + sys_error_text());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw FileSystemError("cannot read " + path.string());
    return buffer.str();
#endif
}

Json parse_json_text(const std::string& text, const std::string& source) {
    return parse_strict<Json>(text, source);
}

Json read_json_file(const fs::path& path) {
    return parse_strict<Json>(read_file_bytes(path), path.string());
}

OrderedJson read_ordered_json_file(const fs::path& path) {
    return parse_strict<OrderedJson>(read_file_bytes(path), path.string());
}

std::string native_line_ends(std::string text) {
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
#else
    return text;
#endif
}

std::string stored_json_text(const Json& value) {
    return native_line_ends(value.dump(2, ' ', false, kDumpErrors) + "\n");
}

std::string stored_json_text(const OrderedJson& value) {
    return native_line_ends(value.dump(2, ' ', false, kDumpErrors) + "\n");
}

std::string compact_json_text(const Json& value, std::string_view comma, std::string_view colon) {
    // An explicit stack instead of recursion: the depth of a value is bounded
    // by the reader, but a walk of it should not lean on that.
    struct Frame {
        Json::const_iterator next;
        Json::const_iterator end;
        bool object;
        bool first;
    };
    std::string out;
    std::vector<Frame> open;
    auto begin_value = [&](const Json& item) {
        if (item.is_object() || item.is_array()) {
            out += item.is_object() ? '{' : '[';
            open.push_back({item.cbegin(), item.cend(), item.is_object(), true});
        } else {
            out += item.dump(-1, ' ', false, kDumpErrors);
        }
    };
    begin_value(value);
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next == top.end) {
            out += top.object ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (!top.first) out += comma;
        top.first = false;
        if (top.object) {
            out += Json(top.next.key()).dump(-1, ' ', false, kDumpErrors);
            out += colon;
        }
        const Json& item = *top.next;
        ++top.next;
        begin_value(item);  // may grow `open`; `top` is not used after this
    }
    return out;
}

std::string one_line_json(const Json& value) { return compact_json_text(value, ", ", ": "); }

bool temp_writer_gone(const std::string& name) {
    const std::string_view tag = temp_tag(name);
    if (tag.empty()) return false;
    const std::optional<std::uint64_t> pid = tag_pid(tag);
    return pid && process_gone(*pid);
}

bool is_record_temp_name(const std::string& name) {
    constexpr std::string_view record_suffix = ".json";
    std::string_view rest(name);
    const std::string_view suffix(TEMP_SUFFIX);
    if (rest.size() <= suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix) return false;
    rest.remove_suffix(suffix.size());
    const std::size_t tag_start = rest.rfind('.');
    if (tag_start != std::string_view::npos && is_temp_tag(rest.substr(tag_start + 1))) rest = rest.substr(0, tag_start);
    return rest.size() > record_suffix.size() && rest.substr(rest.size() - record_suffix.size()) == record_suffix;
}

void write_file_atomic(const fs::path& target, const std::string& bytes) {
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw FileSystemError("cannot create folder " + target.parent_path().string() + ": " + ec.message());
    }
    remove_stale_temps(target);
    auto [temp, fd] = create_unique_temp(target);
    bool ok = write_all(fd, bytes) && sync_fd(fd);
    std::string reason = ok ? "" : sys_error_text();
    if (close_fd(fd) != 0 && ok) {
        ok = false;
        reason = sys_error_text();
    }
    if (!ok) {
        fs::remove(temp, ec);
        throw FileSystemError("cannot write " + temp.string() + ": " + reason);
    }
    replace_file(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw FileSystemError("cannot replace " + target.string() + ": " + ec.message() +
                              "; close any program that has it open and try again");
    }
}

}  // namespace qc
