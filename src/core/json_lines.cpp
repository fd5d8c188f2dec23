#include "core/json_lines.h"

#include <cstdio>

#include "core/clock.h"
#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

void append_jsonl(const fs::path& path, const Json& event) {
    Json line = Json::object();
    line["ts"] = utc_now_iso();
    if (event.is_object())
        for (auto it = event.begin(); it != event.end(); ++it) line[it.key()] = it.value();
    std::string text = native_line_ends(one_line_json(line) + "\n");

    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
#ifdef _WIN32
    std::FILE* file = _wfopen(path.wstring().c_str(), L"ab");
#else
    std::FILE* file = std::fopen(path.c_str(), "ab");
#endif
    if (!file)
        throw FileSystemError("cannot append to " + path_text(path) + "; check that the workspace folder is writable");
    // One write call per line keeps concurrent appends whole.
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok)
        throw FileSystemError("cannot append to " + path_text(path) +
                              "; check the free space and permissions of the workspace");
}

}  // namespace qc
