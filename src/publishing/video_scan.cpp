/*
 * Finds the videos lying directly in one folder and returns them as JSON objects in a fixed order.
 * Each file name is turned into an id first, and an empty id means the file is passed over. The
 * sort key is computed once per file, before sorting.
 */
#include "publishing/video_scan.h"

#include <algorithm>

#include <QRegularExpression>

#include "core/errors.h"
#include "core/local_paths.h"
#include "materials/video_id.h"

namespace qc {

namespace fs = std::filesystem;

std::string video_file_id(const std::string& file_name) {
    // Static, so the pattern is compiled on the first call only.
    static const QRegularExpression pattern(QString::fromLatin1(VIDEO_FILE_PATTERN),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString name = QString::fromStdString(file_name);
    QRegularExpressionMatch match = pattern.match(name);
    // "$" also matches before a final line feed; the whole name must match.
    if (!match.hasMatch() || match.capturedEnd(0) != name.size()) return {};
    return match.captured(1).toStdString();
}

std::vector<Json> scan_videos(const fs::path& videos_dir) {
    std::error_code ec;
    // With an error code this test returns false instead of throwing, so a path that cannot be
    // examined also ends as NotFoundError.
    if (!fs::is_directory(videos_dir, ec))
        throw NotFoundError("videos directory not found: " + path_text(videos_dir));

    struct Video {
        materials::VideoIdSortKey key;
        std::string name;
        std::string id;
        fs::path path;
    };
    std::vector<Video> videos;
    fs::directory_iterator entries(videos_dir, ec);
    // A failure to open the folder or to advance ends the loop through ec, and is raised after it,
    // so a partial list is never returned.
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::directory_entry& entry = *entries;
        // Kept apart from ec: an entry whose type cannot be read is skipped without ending the
        // scan.
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec)) continue;
        std::string name = path_text(entry.path().filename());
        std::string id = video_file_id(name);
        if (id.empty()) continue;
        videos.push_back({materials::video_id_sort_key(id), name, id, entry.path()});
    }
    if (ec) throw FileSystemError("cannot list " + path_text(videos_dir) + ": " + ec.message());

    // The name breaks ties (1.2.mp4 and 1.2.MP4 side by side), so the order never
    // depends on the directory listing.
    std::sort(videos.begin(), videos.end(), [](const Video& a, const Video& b) {
        if (auto order = a.key <=> b.key; order != 0) return order < 0;
        return a.name < b.name;
    });
    std::vector<Json> found;
    found.reserve(videos.size());
    for (const auto& video : videos)
        found.push_back(Json{{"video_id", video.id}, {"video_path", path_text(video.path)}});
    return found;
}

}  // namespace qc
