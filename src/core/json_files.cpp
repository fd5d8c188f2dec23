#include "core/json_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/errors.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

constexpr auto kDumpErrors = nlohmann::json::error_handler_t::replace;

std::string strip_bom(std::string bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

template <typename J>
J parse_strict(const std::string& bytes, const std::string& source) {
    std::string text = strip_bom(bytes);
    if (!is_valid_utf8(text))
        throw ValidationError(source + ": invalid UTF-8: the file is not UTF-8 text");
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

void sync_and_close(std::FILE* file, const fs::path& temp) {
    bool ok = std::fflush(file) == 0;
#ifdef _WIN32
    ok = ok && _commit(_fileno(file)) == 0;
#else
    ok = ok && ::fsync(::fileno(file)) == 0;
#endif
    std::string reason = ok ? "" : sys_error_text();
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = sys_error_text();
    }
    if (!ok) throw FileSystemError("cannot write " + temp.string() + ": " + reason);
}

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
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileSystemError("cannot read " + path.string() + ": " + sys_error_text());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw FileSystemError("cannot read " + path.string());
    return buffer.str();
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

std::string one_line_json(const Json& value) {
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += Json(it.key()).dump(-1, ' ', false, kDumpErrors);
            out += ": ";
            out += one_line_json(it.value());
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ", ";
            first = false;
            out += one_line_json(item);
        }
        return out + "]";
    }
    return value.dump(-1, ' ', false, kDumpErrors);
}

void write_file_atomic(const fs::path& target, const std::string& bytes, const fs::path& temp_in) {
    fs::path temp = temp_in.empty() ? fs::path(target.string() + ".tmp") : temp_in;
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw FileSystemError("cannot create folder " + target.parent_path().string() + ": " + ec.message());
    }
    std::FILE* file = nullptr;
#ifdef _WIN32
    file = _wfopen(temp.wstring().c_str(), L"wb");
#else
    file = std::fopen(temp.c_str(), "wb");
#endif
    if (!file) throw FileSystemError("cannot write " + temp.string() + ": " + sys_error_text());
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::string reason = sys_error_text();
        std::fclose(file);
        throw FileSystemError("cannot write " + temp.string() + ": " + reason);
    }
    sync_and_close(file, temp);
    fs::rename(temp, target, ec);
    if (ec) throw FileSystemError("cannot replace " + target.string() + ": " + ec.message());
}

}  // namespace qc
