/*
 * Checks that a task's file path is absolute and, on request, that the file exists. The form of
 * the text picks the route: a Windows path needs Windows or windows_paths_ok, while any other text
 * has its home part expanded and meets the platform's own absolute test.
 */
#include "core/asset_path.h"

#include <filesystem>

#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

bool is_windows() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of a UNC drive "\\server\share" at the start, or 0.
size_t unc_drive_length(const std::string& text) {
    if (text.size() < 2 || !is_sep(text[0]) || !is_sep(text[1])) return 0;
    size_t server_end = 2;
    while (server_end < text.size() && !is_sep(text[server_end])) ++server_end;
    // A server without a share, such as "\\nas", is no drive.
    if (server_end == 2 || server_end >= text.size()) return 0;
    size_t share_end = server_end + 1;
    while (share_end < text.size() && !is_sep(text[share_end])) ++share_end;
    if (share_end == server_end + 1) return 0;
    // For "\\nas\media\a.mp4" the server ends at 5 and the share at 11, so 11 is returned, and the
    // separator at that index makes the path absolute.
    return share_end;
}

}  // namespace

bool looks_like_windows_path(const std::string& text) {
    if (text.empty()) return false;
    // "C:/a.mp4" passes; "C:a.mp4" does not, being relative to the drive's current folder.
    if (text.size() >= 3 && is_letter(text[0]) && text[1] == ':') return is_sep(text[2]);
    size_t unc = unc_drive_length(text);
    return unc > 0 && unc < text.size() && is_sep(text[unc]);
}

void validate_local_asset_path(const std::string& value, bool must_exist, bool windows_paths_ok) {
    if (value.empty()) throw ValidationError("path is required");
    std::error_code ec;
    if (looks_like_windows_path(value)) {
        if (!is_windows() && !windows_paths_ok)
            throw ValidationError("Windows path requires Windows runtime or --windows-paths-ok: " + value);
        // Existence is tested on Windows only: elsewhere such a path, once allowed, cannot be
        // looked up locally, so must_exist has no effect.
        if (is_windows() && must_exist && !fs::exists(path_from_text(value), ec))
            throw ValidationError("local file does not exist: " + value);
        return;
    }
    fs::path path = expand_home(value);
    bool absolute = path.is_absolute();
#ifdef _WIN32
    absolute = absolute && path.has_root_name();
#endif
    if (!absolute) throw ValidationError("path must be absolute: " + value);
    if (must_exist && !fs::exists(path, ec)) throw ValidationError("local file does not exist: " + value);
}

}  // namespace qc
