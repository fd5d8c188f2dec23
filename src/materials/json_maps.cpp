#include "materials/json_maps.h"

#include "core/errors.h"
#include "core/json_values.h"
#include "materials/tags.h"
#include "materials/unicode_text.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qc::materials {

namespace {

#ifndef _WIN32
// The whole file with one open, one fstat and (for a regular file that does
// not change while it is read) one read: a library load reads thousands of
// small files, so the usual exists/is-directory checks would double the calls.
std::string read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) throw NotFoundError("file not found: " + path_text(path));
        throw FileSystemError("cannot read " + path_text(path) + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return read_file_bytes(path);  // reports folders and odd files the usual way
    }
    std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::string reason = std::strerror(errno);
            ::close(fd);
            throw FileSystemError("cannot read " + path_text(path) + ": " + reason);
        }
        filled += static_cast<size_t>(got);
        if (got == 0 || filled < bytes.size()) break;
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}
#else
std::string read_whole_file(const std::filesystem::path& path) { return read_file_bytes(path); }
#endif

}  // namespace

Json read_json_object(const std::filesystem::path& path) {
    Json value = parse_json_text(read_whole_file(path), path_text(path));
    if (!value.is_object()) throw ValidationError("expected object: " + path_text(path));
    return value;
}

std::map<std::string, std::string> load_string_map(const std::filesystem::path& path) {
    const Json object = read_json_object(path);
    std::map<std::string, std::string> map;
    for (auto entry = object.begin(); entry != object.end(); ++entry)
        map.emplace_hint(map.end(), entry.key(), json_to_text(entry.value()));
    return map;
}

std::map<std::string, std::vector<std::string>> load_tags_map(const std::filesystem::path& path) {
    const Json object = read_json_object(path);
    std::map<std::string, std::vector<std::string>> map;
    for (auto entry = object.begin(); entry != object.end(); ++entry)
        map.emplace_hint(map.end(), entry.key(), normalize_tags(entry.value()));
    return map;
}

}  // namespace qc::materials
