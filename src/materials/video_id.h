#pragma once
// Video ids name an episode as season.episode (1.2) and pair a video file
// (1.2.mp4) with its episode file (1.2.json).

#include <compare>
#include <filesystem>
#include <string>
#include <string_view>

namespace qc::materials {

// Whole-id pattern: season and episode, each a decimal number >= 1 without
// leading zeros, joined by one dot.
inline constexpr const char* VIDEO_ID_PATTERN = R"(^[1-9][0-9]*\.[1-9][0-9]*$)";
// Episode file names: the video id followed by ".json" in lower case.
inline constexpr const char* EPISODE_FILE_PATTERN = R"(^([1-9][0-9]*\.[1-9][0-9]*)\.json$)";

// True when the whole of `text` matches VIDEO_ID_PATTERN.
bool is_video_id(std::string_view text);

// Raises ValidationError "video id must use <season>.<episode>: <text>"
// unless `text` is a video id.
void validate_video_id(std::string_view text);

// The video id of an episode file name, or an empty view when `file_name`
// does not match EPISODE_FILE_PATTERN.
std::string_view episode_file_id(std::string_view file_name);

// Orders ids by (season, episode) as numbers: 1.2 < 1.10 < 2.1. The numbers
// are kept as digit strings without leading zeros, so any length compares
// exactly.
struct VideoIdSortKey {
    std::string season;
    std::string episode;
    std::strong_ordering operator<=>(const VideoIdSortKey& other) const;
    bool operator==(const VideoIdSortKey& other) const = default;
};

// The sort key of an id of two whole numbers around one dot (leading zeros
// and Unicode decimal digits are read, so 01.2 sorts as 1.2). Any other form
// raises the validate_video_id error.
VideoIdSortKey video_id_sort_key(std::string_view id);

// MATERIALS/ID.json
std::filesystem::path episode_file_path(const std::filesystem::path& materials_dir, std::string_view video_id);

}  // namespace qc::materials
